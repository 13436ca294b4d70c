#include "Views/Settings/SettingsWindow.h"

#include <adwaita.h>

#include <string>

#include "Views/Settings/AboutSettingsPage.h"
#include "Views/Settings/BehaviorSettingsPage.h"
#include "Views/Settings/GitHubSettingsPage.h"
#include "Views/Settings/OnDeviceSettingsPage.h"
#include "Views/Settings/ProviderSettingsPage.h"

namespace qv {

// Holds the window's content at exactly the window's width, however wide its wrapping texts
// would like to be; the height is what the content needs at that width.
class SettingsWindow::FixedWidth : public Gtk::Widget {
public:
    FixedWidth(Gtk::Widget& child, int width) : child_(&child), width_(width) {
        child.set_parent(*this);
        // GTK may finalize the widget before gtkmm deletes this object.
        destroyed_ = signal_destroy().connect([this] { release(); });
    }
    ~FixedWidth() override {
        destroyed_.disconnect();
        release();
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
    }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override {
        minimumBaseline = naturalBaseline = -1;
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            minimum = natural = width_;
            return;
        }
        minimum = natural = 0;
        if (!child_) return;
        int childMinimum = 0, childNatural = 0, unusedMinimum = -1, unusedNatural = -1;
        child_->measure(orientation, forSize < 0 ? width_ : forSize, childMinimum, childNatural,
                        unusedMinimum, unusedNatural);
        minimum = childMinimum;
        natural = childNatural;
    }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        if (child_) child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    }

private:
    void release() {
        if (child_) child_->unparent();
        child_ = nullptr;
    }

    Gtk::Widget* child_;
    int width_;
    sigc::connection destroyed_;
};

// libadwaita has no C++ binding: the window is an AdwWindow wrapped as a Gtk::Window.
SettingsWindow::SettingsWindow(ScreenContext context)
    : Gtk::Window(GTK_WINDOW(adw_window_new())), context_(std::move(context)) {
    add_css_class("qv-settings-window");
    set_resizable(false);
    // Closing hides the window; its owner lets it go then.
    set_hide_on_close(true);
    layout_.add_css_class("qv-settings");
    layout_.append(strip_);
    frame_ = std::make_unique<FixedWidth>(layout_, kWidth);
    adw_window_set_content(ADW_WINDOW(gobj()), GTK_WIDGET(frame_->gobj()));
    strip_.signalChosen().connect(
        sigc::track_obj([this](SettingsTab chosen) { selectTab(chosen); }, *this));
    selectTab(SettingsTab::GitHub);
}

SettingsWindow::~SettingsWindow() {
    if (page_) layout_.remove(*page_);
    if (gobj()) adw_window_set_content(ADW_WINDOW(gobj()), nullptr);
}

void SettingsWindow::selectTab(SettingsTab tab) {
    strip_.setSelection(tab);
    set_title(std::string(title(tab)));
    if (page_) layout_.remove(*page_);
    page_ = makePage(tab);
    layout_.append(*page_);
}

std::unique_ptr<SettingsPage> SettingsWindow::makePage(SettingsTab tab) const {
    switch (tab) {
        case SettingsTab::GitHub:
            return std::make_unique<GitHubSettingsPage>(context_);
        case SettingsTab::Provider:
            return std::make_unique<ProviderSettingsPage>(context_);
        case SettingsTab::Behavior:
            return std::make_unique<BehaviorSettingsPage>(context_);
        case SettingsTab::OnDevice:
            return std::make_unique<OnDeviceSettingsPage>(context_);
        case SettingsTab::About:
            return std::make_unique<AboutSettingsPage>(context_);
    }
    return std::make_unique<GitHubSettingsPage>(context_);
}

}  // namespace qv
