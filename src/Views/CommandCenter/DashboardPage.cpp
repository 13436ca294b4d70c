/*
 * Wraps one child in side padding that depends on the page's width and a fixed margin above and
 * below. The height for a width is measured with the same padding the allocation uses, so the
 * child is laid out at the width it was measured for.
 */
#include "Views/CommandCenter/DashboardPage.h"

#include <algorithm>

#include "Controllers/CommandCenter/CommandCenterLayout.h"

namespace qv {

DashboardPage::DashboardPage(Gtk::Widget& content) { setChild(&content); }

Gtk::SizeRequestMode DashboardPage::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void DashboardPage::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                  int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (!child_) return;
    int min = 0, nat = 0, minBase = -1, natBase = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        child_->measure(orientation, -1, min, nat, minBase, natBase);
        // The final width is unknown here, so the padding for a width of 0 is used.
        const int least = 2 * command_center_layout::pagePaddingPoints(0);
        minimum = min + least;
        natural = nat + least;
        return;
    }
    // A negative width means no limit and is passed on as -1. Otherwise both paddings come off
    // first: with a padding of 20, a width of 500 leaves 460.
    const int inner =
        forSize < 0 ? -1
                    : std::max(0, forSize - 2 * command_center_layout::pagePaddingPoints(forSize));
    child_->measure(orientation, inner, min, nat, minBase, natBase);
    minimum = min + 2 * kVerticalPadding;
    natural = nat + 2 * kVerticalPadding;
}

void DashboardPage::size_allocate_vfunc(int width, int height, int) {
    width_ = width;
    padding_ = command_center_layout::pagePaddingPoints(width);
    if (!child_) return;
    const int innerWidth = std::max(0, width - 2 * padding_);
    const int innerHeight = std::max(0, height - 2 * kVerticalPadding);
    child_->size_allocate(Gtk::Allocation(padding_, kVerticalPadding, innerWidth, innerHeight), -1);
}

}  // namespace qv
