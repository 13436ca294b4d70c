#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace qv {

// The settings window, opened from the application menu or with Ctrl+comma. It keeps a
// placeholder until the settings screens exist.
class SettingsWindow : public Gtk::Window {
public:
    SettingsWindow();

private:
    Gtk::Label placeholder_;
};

}  // namespace qv
