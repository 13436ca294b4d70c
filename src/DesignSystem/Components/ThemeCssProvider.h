#pragma once

#include <sigc++/sigc++.h>

#include "DesignSystem/Theme.h"

namespace qv {

// The one style provider that carries the token CSS for the whole application. It sits at
// application priority on the default display and is rebuilt whenever the style manager switches
// between light and dark, so every widget recolours at once.
class ThemeCssProvider {
public:
    ThemeCssProvider() = delete;

    // Safe to call more than once; needs GTK and libadwaita initialised, main thread only.
    static void install();
    // The appearance the tokens are currently drawn in: dark only when the style manager says so.
    static Appearance appearance();
    // Runs after the CSS has been rebuilt for a new appearance; cairo-drawn widgets queue a redraw.
    static sigc::connection onAppearanceChanged(sigc::slot<void()> slot);
};

}  // namespace qv
