#pragma once

// The start of the benchmark programs that open windows, so each measures the same thing.
#include <adwaita.h>
#include <glib.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include "App/AppStyles.h"

namespace qv::bench {

// The software renderer every figure is taken with (GL on a virtual display would compile
// shaders in the timed turns), the toolkit, and the program's own styles so rows have their
// real sizes.
inline void startWindows() {
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    Gtk::init_gtkmm_internals();
    gtk_init();
    adw_init();
    qv::installAppStyles();
}

}  // namespace qv::bench
