#include "Views/CommandCenter/DashboardPage.h"

#include <algorithm>

#include "Controllers/CommandCenter/CommandCenterLayout.h"
#include "DesignSystem/Components/Decorative.h"

namespace qv {

DashboardPage::DashboardPage(Gtk::Widget& content) : content_(&content) {
    a11y::layoutOnly(*this);
    content_->set_parent(*this);
    // GTK finalizes a widget it destroys before gtkmm deletes this object, so the child must go
    // when the widget is destroyed, not only in the destructor.
    destroyed_ = signal_destroy().connect([this] { release(); });
}

DashboardPage::~DashboardPage() {
    destroyed_.disconnect();
    release();
}

void DashboardPage::release() {
    if (content_) content_->unparent();
    content_ = nullptr;
}

Gtk::SizeRequestMode DashboardPage::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void DashboardPage::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                  int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (!content_) return;
    int min = 0, nat = 0, minBase = -1, natBase = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        content_->measure(orientation, -1, min, nat, minBase, natBase);
        const int least = 2 * CommandCenterLayout::pagePaddingPoints(0);
        minimum = min + least;
        natural = nat + least;
        return;
    }
    const int inner =
        forSize < 0 ? -1
                    : std::max(0, forSize - 2 * CommandCenterLayout::pagePaddingPoints(forSize));
    content_->measure(orientation, inner, min, nat, minBase, natBase);
    minimum = min + 2 * kVerticalPadding;
    natural = nat + 2 * kVerticalPadding;
}

void DashboardPage::size_allocate_vfunc(int width, int height, int) {
    width_ = width;
    padding_ = CommandCenterLayout::pagePaddingPoints(width);
    if (!content_) return;
    const int innerWidth = std::max(0, width - 2 * padding_);
    const int innerHeight = std::max(0, height - 2 * kVerticalPadding);
    content_->size_allocate(Gtk::Allocation(padding_, kVerticalPadding, innerWidth, innerHeight),
                            -1);
}

}  // namespace qv
