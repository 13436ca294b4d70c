#pragma once

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace qv::test {

// Runs what pressing Escape in the window runs: the action of its Escape shortcut, if it has one.
inline bool pressEscape(Gtk::Window& window) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
    GtkShortcutTrigger* escape = gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0));
    bool pressed = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !pressed; ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !pressed; ++j) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
                if (gtk_shortcut_trigger_equal(gtk_shortcut_get_trigger(shortcut), escape)) {
                    gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                                                 GTK_SHORTCUT_ACTION_EXCLUSIVE,
                                                 GTK_WIDGET(window.gobj()), nullptr);
                    pressed = true;
                }
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(escape);
    g_object_unref(controllers);
    return pressed;
}

}  // namespace qv::test
