#pragma once

#include <gtkmm/box.h>

namespace qv {

// The row of controls a listing screen opens with (search, a menu, an action): one line,
// 8 points apart, inset by the gutter at both sides, 16 points above and 12 below.
class ScreenToolbar : public Gtk::Box {
public:
    explicit ScreenToolbar(double gutter = 20);
    void setGutter(double gutter);

    // 0.024 of the screen width, at least 20 and at most 36 points; the list below uses it too.
    static double gutterFor(double screenWidth);
    // A flexible space of at least 8 points, to push what follows to the trailing edge.
    void appendSpacer();
};

}  // namespace qv
