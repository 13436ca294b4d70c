#include "Views/Settings/SettingsWindow.h"

#include <adwaita.h>

#include <string>

#include "Views/Shared/CloseKeys.h"

namespace qv {

// libadwaita has no C++ binding: the window is an AdwWindow wrapped as a Gtk::Window.
SettingsWindow::SettingsWindow(std::shared_ptr<SettingsController> controller)
    : Gtk::Window(GTK_WINDOW(adw_window_new())), view_(std::move(controller)) {
    add_css_class("qv-settings-window");
    set_resizable(false);
    set_title(std::string(title(view_.tab())));
    view_.signalTabChanged().connect(sigc::track_obj(
        [this](SettingsTab shown) { set_title(std::string(title(shown))); }, *this));
    adw_window_set_content(ADW_WINDOW(gobj()), GTK_WIDGET(view_.gobj()));

    addCloseKeys(*this);
}

SettingsWindow::~SettingsWindow() {
    if (gobj()) adw_window_set_content(ADW_WINDOW(gobj()), nullptr);
}

}  // namespace qv
