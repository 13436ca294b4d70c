#include "DesignSystem/Components/Decorative.h"

#include <gtk/gtk.h>

namespace qv::a11y {

void decorative(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE,
                                -1);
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
