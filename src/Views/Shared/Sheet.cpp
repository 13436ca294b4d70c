#include "Views/Shared/Sheet.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

namespace qv {

void prepareSheet(Gtk::Window& sheet, Gtk::Widget& owner) {
    if (auto* window = dynamic_cast<Gtk::Window*>(owner.get_root()))
        sheet.set_transient_for(*window);
    sheet.set_modal(true);
    sheet.set_destroy_with_parent(true);
    sheet.add_css_class("qv-sheet");
    closeOnEscape(sheet);
}

void closeOnEscape(Gtk::Window& sheet) {
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
        Gtk::CallbackAction::create([&sheet](Gtk::Widget&, const Glib::VariantBase&) {
            sheet.close();
            return true;
        })));
    sheet.add_controller(shortcuts);
}

void appendScrolledBody(Gtk::Box& layout, Gtk::Widget& content) {
    layout.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_overlay_scrolling(false);
    scroller->set_vexpand(true);
    content.set_margin(16);
    scroller->set_child(content);
    layout.append(*scroller);
    layout.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
}

}  // namespace qv
