/*
 * Keeps the tab strip and one page in a box parented directly to this widget, and answers GTK's
 * size requests from that box. The strip's signal and outside callers both go through selectTab,
 * which swaps the page and then announces the tab. The box has to be unparented once, either on
 * GTK's destroy signal or in the destructor, and holdsLayout_ records whether that is still to do.
 */
#include "Views/Settings/SettingsView.h"

#include "DesignSystem/Components/Decorative.h"

namespace qv {

SettingsView::SettingsView(std::shared_ptr<SettingsController> controller)
    : controller_(std::move(controller)) {
    a11y::layoutOnly(*this);
    add_css_class("qv-settings");
    layout_.append(strip_);
    layout_.set_parent(*this);
    holdsLayout_ = true;
    // GTK may finalize the widget before gtkmm deletes this object.
    destroyed_ = signal_destroy().connect([this] { release(); });
    strip_.signalChosen().connect(
        sigc::track_obj([this](SettingsTab chosen) { selectTab(chosen); }, *this));
    // Nothing can be connected to the tab signal yet, so an owner reads the first tab from tab().
    selectTab(settingsTabs().front().tab);
}

SettingsView::~SettingsView() {
    destroyed_.disconnect();
    release();
}

void SettingsView::release() {
    if (page_) layout_.remove(*page_);
    page_ = nullptr;
    if (holdsLayout_) layout_.unparent();
    holdsLayout_ = false;
}

void SettingsView::selectTab(SettingsTab tab) {
    strip_.setSelection(tab);
    if (page_) layout_.remove(*page_);
    page_ = settingsTab(tab).makePage(*controller_);
    layout_.append(*page_);
    tabChanged_.emit(tab);
}

Gtk::SizeRequestMode SettingsView::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void SettingsView::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                 int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = natural = kWidth;
        return;
    }
    minimum = natural = 0;
    if (!holdsLayout_) return;
    int unusedMinimum = -1, unusedNatural = -1;
    // A height asked for without a width (-1) is measured at 620, the width the view requests.
    layout_.measure(orientation, forSize < 0 ? kWidth : forSize, minimum, natural, unusedMinimum,
                    unusedNatural);
}

void SettingsView::size_allocate_vfunc(int width, int height, int baseline) {
    if (holdsLayout_) layout_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

}  // namespace qv
