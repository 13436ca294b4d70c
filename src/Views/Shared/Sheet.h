#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace qv {

// Makes `sheet` a modal sheet over the window that holds `owner`: styled as a sheet, closed by
// Escape, and gone with that window.
void prepareSheet(Gtk::Window& sheet, Gtk::Widget& owner);

}  // namespace qv
