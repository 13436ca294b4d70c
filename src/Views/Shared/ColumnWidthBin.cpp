/*
 * Answers width requests from three stored numbers and passes height requests on to the child.
 * Measuring and allocation both cap the width at the maximum.
 */
#include "Views/Shared/ColumnWidthBin.h"

#include <algorithm>

namespace qv {

ColumnWidthBin::ColumnWidthBin(int minimum, int natural, int maximum) {
    set_hexpand(false);
    set_overflow(Gtk::Overflow::HIDDEN);
    setWidths(minimum, natural, maximum);
}

void ColumnWidthBin::setWidths(int minimum, int natural, int maximum) {
    // The maximum wins over the other two: 300, 200, 250 becomes 250, 250, 250. Raising it to zero
    // first keeps the bounds in the order std::clamp requires.
    maximum = std::max(maximum, 0);
    minimum = std::clamp(minimum, 0, maximum);
    natural = std::clamp(natural, minimum, maximum);
    // The fields start at -1, which no clamped value can equal, so the constructor's call always
    // gets past this check.
    if (minimum == minimum_ && natural == natural_ && maximum == maximum_) return;
    minimum_ = minimum;
    natural_ = natural;
    maximum_ = maximum;
    queue_resize();
}

void ColumnWidthBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                   int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = minimum_;
        natural = natural_;
        return;
    }
    // Heights are asked for the width the child will get.
    const int width = forSize < 0 ? natural_ : std::min(forSize, maximum_);
    SingleChildBin::measure_vfunc(orientation, width, minimum, natural, minimumBaseline,
                                  naturalBaseline);
}

void ColumnWidthBin::size_allocate_vfunc(int width, int height, int baseline) {
    if (!child_ || !child_->get_visible()) return;
    int childMinimum = 0;
    int childNatural = 0;
    int ignored = -1;
    child_->measure(Gtk::Orientation::HORIZONTAL, -1, childMinimum, childNatural, ignored, ignored);
    // A child that cannot be as narrow is clipped rather than squeezed below its minimum.
    const int childWidth = std::max(std::min(width, maximum_), childMinimum);
    // With 400 offered and a maximum of 300 the child gets 300, or 320 if that is its minimum.
    child_->size_allocate({0, 0, childWidth, height}, baseline);
}

}  // namespace qv
