#pragma once

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace qv::test {

// Runs what pressing the key in `window` runs: the action its shortcut controllers (the
// application's accelerators among them) bind to the key, resolved from the window.
inline bool pressKey(Gtk::Window& window, guint key, GdkModifierType modifiers) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
    GtkShortcutTrigger* trigger = gtk_keyval_trigger_new(key, modifiers);
    bool pressed = false;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !pressed; ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
            GListModel* shortcuts = G_LIST_MODEL(controller);
            for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !pressed; ++j) {
                auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
                if (gtk_shortcut_trigger_equal(gtk_shortcut_get_trigger(shortcut), trigger)) {
                    pressed = gtk_shortcut_action_activate(
                        gtk_shortcut_get_action(shortcut), GTK_SHORTCUT_ACTION_EXCLUSIVE,
                        GTK_WIDGET(window.gobj()), gtk_shortcut_get_arguments(shortcut));
                }
                g_object_unref(shortcut);
            }
        }
        g_object_unref(controller);
    }
    g_object_unref(trigger);
    g_object_unref(controllers);
    return pressed;
}

// Runs what pressing Escape in the window runs: the action of its Escape shortcut, if it has one.
inline bool pressEscape(Gtk::Window& window) {
    return pressKey(window, GDK_KEY_Escape, GdkModifierType(0));
}

}  // namespace qv::test
