/*
 * Adds one shortcut controller to the window, in which both key triggers share a single callback
 * action.
 */
#include "Views/Shared/CloseKeys.h"

#include <gtkmm/shortcutcontroller.h>

namespace qv {

void addCloseKeys(Gtk::Window& window) {
    auto shortcuts = Gtk::ShortcutController::create();
    // The window owns the controller, hence the capture by reference; returning true marks the key
    // as handled.
    auto close = Gtk::CallbackAction::create([&window](Gtk::Widget&, const Glib::VariantBase&) {
        window.close();
        return true;
    });
    shortcuts->add_shortcut(
        Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape), close));
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_w, Gdk::ModifierType::CONTROL_MASK), close));
    window.add_controller(shortcuts);
}

}  // namespace qv
