#include "Views/Shared/RatioBin.h"

#include <algorithm>
#include <cmath>

namespace qv {

RatioBin::RatioBin(double ratio) : ratio_(ratio > 0 ? ratio : 1) {}

Gtk::SizeRequestMode RatioBin::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void RatioBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // Any width will do; the height follows it.
        minimum = 0;
        natural = forSize > 0 ? static_cast<int>(std::lround(forSize * ratio_)) : 0;
        return;
    }
    // GTK expects no minimum height to grow with the width, so only the natural height follows
    // the ratio; lists and boxes hand out natural heights where they can.
    int childMinimum = 0;
    int childNatural = 0;
    if (child_ && child_->get_visible()) {
        int ignored = 0;
        child_->measure(orientation, -1, childMinimum, childNatural, ignored, ignored);
    }
    const int height = forSize > 0 ? static_cast<int>(std::lround(forSize / ratio_)) : 0;
    minimum = childMinimum;
    natural = std::max(childMinimum, height);
}

}  // namespace qv
