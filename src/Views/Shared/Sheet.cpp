#include "Views/Shared/Sheet.h"

#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

namespace qv {

SheetWindow::SheetWindow(const Glib::ustring& title, int width, int height) {
    set_title(title);
    set_default_size(width, height);
    set_resizable(false);
    closeOnEscape();
}

SheetWindow::SheetWindow(BaseObjectType* cobject) : Gtk::Window(cobject) { closeOnEscape(); }

Gtk::Box& SheetWindow::column() {
    auto* column = dynamic_cast<Gtk::Box*>(get_child());
    return column ? *column : column_;
}

void SheetWindow::closeOnEscape() {
    auto shortcuts = Gtk::ShortcutController::create();
    shortcuts->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
        Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
            close();
            return true;
        })));
    add_controller(shortcuts);
}

void SheetWindow::attachTo(Gtk::Widget& owner) {
    if (auto* window = dynamic_cast<Gtk::Window*>(owner.get_root())) set_transient_for(*window);
    set_modal(true);
    set_destroy_with_parent(true);
    add_css_class("qv-sheet");
}

void SheetWindow::setParts(Gtk::Widget& header, std::initializer_list<Gtk::Widget*> body,
                           Gtk::Widget& footer) {
    column_.append(header);
    column_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    for (Gtk::Widget* part : body) {
        if (part) column_.append(*part);
    }
    column_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    column_.append(footer);
    set_child(column_);
}

Gtk::ScrolledWindow& sheetScroller(Gtk::Widget& content) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_overlay_scrolling(false);
    scroller->set_vexpand(true);
    content.set_margin(16);
    scroller->set_child(content);
    return *scroller;
}

Gtk::Box& footerRow(Gtk::Widget& leading, std::initializer_list<Gtk::Widget*> trailing) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(leading);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    row->append(*spacer);
    for (Gtk::Widget* widget : trailing) row->append(*widget);
    return *row;
}

}  // namespace qv
