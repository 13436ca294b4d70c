#include "Views/Shared/Sheet.h"

#include <gtkmm/shortcutcontroller.h>

namespace qv {

Sheet::Sheet(BaseObjectType* cobject) : Gtk::Window(cobject) {
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
        Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
            close();
            return true;
        })));
    add_controller(shortcuts);
}

Gtk::Box& Sheet::column() { return dynamic_cast<Gtk::Box&>(*get_child()); }

void Sheet::attachTo(Gtk::Widget& owner) {
    if (auto* window = dynamic_cast<Gtk::Window*>(owner.get_root())) set_transient_for(*window);
    set_modal(true);
    set_destroy_with_parent(true);
    add_css_class("qv-sheet");
}

}  // namespace qv
