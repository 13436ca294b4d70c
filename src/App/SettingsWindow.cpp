#include "App/SettingsWindow.h"

namespace qv {

SettingsWindow::SettingsWindow() {
    set_title("Settings");
    set_default_size(720, 560);
    // TODO(#11): the settings view on its GitHub tab, once it exists.
    placeholder_.set_text("Settings");
    placeholder_.add_css_class("title-1");
    set_child(placeholder_);
}

}  // namespace qv
