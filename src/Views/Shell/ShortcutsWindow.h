#pragma once

#include <gtkmm/shortcutswindow.h>

namespace qv {

// The Keyboard Shortcuts window, written from the command table: every command with a key, and
// nothing else, so it lists what the keys do today. The caller owns the window.
Gtk::ShortcutsWindow* makeShortcutsWindow();

}  // namespace qv
