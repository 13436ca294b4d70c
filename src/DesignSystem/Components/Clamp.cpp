/*
 * Wraps a widget in a libadwaita clamp and returns the managed wrapper, which is what the caller
 * adds to its layout.
 */
#include "DesignSystem/Components/Clamp.h"

#include <adwaita.h>

namespace qv {

Gtk::Widget& clampWidth(Gtk::Widget& child, int width) {
    GtkWidget* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), width);
    // With the threshold equal to the maximum, the child takes the full width up to the limit: for
    // a width of 600, 500 available gives 500 and 900 gives 600.
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), width);
    adw_clamp_set_child(ADW_CLAMP(clamp), child.gobj());
    return *Gtk::manage(Glib::wrap(clamp));
}

}  // namespace qv
