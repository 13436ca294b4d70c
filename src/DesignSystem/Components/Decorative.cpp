#include "DesignSystem/Components/Decorative.h"

#include <gtk/gtk.h>

namespace qv::a11y {

void decorative(Gtk::Widget& widget) {
    // The presentation role leaves the widget and all below it out of what assistive tools
    // read. The hidden state would do the same, but GTK clears it each time a widget is shown,
    // so a decoration that comes and goes (a symbol that gives way to a spinner) came back.
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
}

void layoutOnly(Gtk::Widget& widget) {
    // GTK 4.8 names a widget of the default role after its type; the generic role goes unnamed.
    // Containers with a role of their own (a box is a group) are already silent.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) !=
        GTK_ACCESSIBLE_ROLE_WIDGET) {
        return;
    }
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
}

}  // namespace qv::a11y
