#pragma once

#include <gtkmm/widget.h>

namespace qv {

// Holds `child` to at most `width` points, centred in what it is given: text that wraps keeps a
// readable measure on a wide window and narrows with a narrow one.
Gtk::Widget& clampWidth(Gtk::Widget& child, int width);

}  // namespace qv
