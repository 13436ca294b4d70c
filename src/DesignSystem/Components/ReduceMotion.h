#pragma once

#include <sigc++/sigc++.h>

namespace qv {

// The user's wish for less motion: the desktop's "animations off" setting as GTK reports it.
class ReduceMotion {
public:
    ReduceMotion() = delete;

    static bool isOn();
    static sigc::connection onChanged(sigc::slot<void()> slot);
};

}  // namespace qv
