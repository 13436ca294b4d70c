#pragma once

#include <gtkmm/window.h>

namespace qv {

// Escape, as a sheet's cancel, and Ctrl+W, as any window's close, both close `window` the way its
// close button does, so that whatever it does on closing it does for the keys too.
void addCloseKeys(Gtk::Window& window);

}  // namespace qv
