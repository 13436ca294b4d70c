#pragma once

#include <giomm/actionmap.h>
#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <gtkmm/application.h>

#include <functional>
#include <string_view>

namespace qv {

class RootView;

namespace actions {

// The window's commands, added to `map` (the main window is its own "win" group) and run by `root`.
// `checkForUpdates` starts a check the user asked for.
void installWindowActions(Gio::ActionMap& map, RootView& root,
                          std::function<void()> checkForUpdates);
struct AppCommands {
    std::function<void()> preferences;
    std::function<void()> shortcuts;
    std::function<void()> quit;
};
// The commands that outlive a window, in the application's "app" group.
void installAppActions(Gio::ActionMap& map, AppCommands run);
// Every command's key, as the table gives it (GTK's own "window.close" among them).
void installAccelerators(Gtk::Application& app);

// A menu item that runs the command named `name`, with its group's prefix.
Glib::RefPtr<Gio::MenuItem> menuItem(const char* title, std::string_view name);
// The menu bar; `appSection` receives its first menu, whose first item the caller retitles.
Glib::RefPtr<Gio::Menu> menuBar(const char* checkTitle, Glib::RefPtr<Gio::Menu>& appSection);

}  // namespace actions
}  // namespace qv
