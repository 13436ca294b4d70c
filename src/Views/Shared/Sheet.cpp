#include "Views/Shared/Sheet.h"

#include <gtkmm/shortcutcontroller.h>

namespace qv {

void prepareSheet(Gtk::Window& sheet, Gtk::Widget& owner) {
    if (auto* window = dynamic_cast<Gtk::Window*>(owner.get_root()))
        sheet.set_transient_for(*window);
    sheet.set_modal(true);
    sheet.set_destroy_with_parent(true);
    sheet.add_css_class("qv-sheet");
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                                  Gtk::NamedAction::create("window.close")));
    sheet.add_controller(shortcuts);
}

}  // namespace qv
