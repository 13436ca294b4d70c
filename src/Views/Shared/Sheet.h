#pragma once

#include <gtkmm/box.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace qv {

// Makes `sheet` a modal sheet over the window that holds `owner`: styled as a sheet, closed by
// Escape, and gone with that window.
void prepareSheet(Gtk::Window& sheet, Gtk::Widget& owner);

// Escape closes `sheet`, as its close button does.
void closeOnEscape(Gtk::Window& sheet);

// Appends a sheet's scrolling body to its `layout`, between the rules that part it from the
// header above and the footer below: `content`, with the sheet's margin, scrolls vertically.
void appendScrolledBody(Gtk::Box& layout, Gtk::Widget& content);

}  // namespace qv
