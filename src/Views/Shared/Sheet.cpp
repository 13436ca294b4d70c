#include "Views/Shared/Sheet.h"

#include <gtkmm/shortcutcontroller.h>

namespace qv {

namespace {

// Escape, as a sheet's cancel, and Ctrl+W, as any window's close.
void addCloseKeys(Gtk::Window& window) {
    auto shortcuts = Gtk::ShortcutController::create();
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

}  // namespace

Sheet::Sheet(BaseObjectType* cobject) : Gtk::Window(cobject) {
    addCloseKeys(*this);
    // The sheet's header is its heading: a hidden title bar keeps the window manager from
    // framing it with a second one (and its minimise and maximise).
    titlebar_.set_visible(false);
    set_titlebar(titlebar_);
    add_css_class("qv-sheet-frame");
    add_css_class("qv-sheet");
}

Gtk::Box& Sheet::column() { return dynamic_cast<Gtk::Box&>(*get_child()); }

}  // namespace qv
