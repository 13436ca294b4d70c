#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <initializer_list>

namespace qv {

// A sheet: a fixed-size window whose column holds a header, a rule, the body, a rule and a
// footer. Escape closes it, as its close button does.
class SheetWindow : public Gtk::Window {
public:
    // Makes the sheet modal over the window that holds `owner`, styled as a sheet and gone with
    // that window.
    void attachTo(Gtk::Widget& owner);

    // The column the parts stand in.
    Gtk::Box& column();

protected:
    SheetWindow(const Glib::ustring& title, int width, int height);
    // A sheet built from a layout, which gives the title, the size and the column.
    explicit SheetWindow(BaseObjectType* cobject);

    // Fills the column once: `header`, a rule, each of `body` in order (null ones left out), a
    // rule, `footer`.
    void setParts(Gtk::Widget& header, std::initializer_list<Gtk::Widget*> body,
                  Gtk::Widget& footer);

private:
    void closeOnEscape();

    Gtk::Box column_{Gtk::Orientation::VERTICAL};
};

// A sheet's scrolling body: `content`, with the sheet's margin, scrolls vertically.
Gtk::ScrolledWindow& sheetScroller(Gtk::Widget& content);

// A footer's row of buttons: `leading` at the start, `trailing` in order at the end.
Gtk::Box& footerRow(Gtk::Widget& leading, std::initializer_list<Gtk::Widget*> trailing);

}  // namespace qv
