#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <string>

namespace qv {

// The name assistive tools read for a control, whatever it shows.
inline void setAccessibleLabel(Gtk::Widget& widget, const std::string& label) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   label.c_str(), -1);
}

}  // namespace qv
