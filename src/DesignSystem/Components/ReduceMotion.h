#pragma once

#include <sigc++/sigc++.h>

namespace Gtk {
class Widget;
}

namespace qv {

// The user's wish for less motion: the desktop's "animations off" setting as GTK reports it.
class ReduceMotion {
public:
    ReduceMotion() = delete;

    static bool isOn();
    static sigc::connection onChanged(sigc::slot<void()> slot);
    // Keeps the class "qv-reduce-motion" on the widget while the wish holds, for CSS that moves
    // things (a press that scales, a hover that lifts).
    static void follow(Gtk::Widget& widget);
};

}  // namespace qv
