#pragma once

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>

#include <memory>
#include <optional>

#include "App/AppContext.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {

class MainWindow;

// The single application instance: builds the long-lived objects once at start-up, opens one main
// window on activation, runs the launch work when that window first shows, gives the window its
// commands and the menu and keys that run them, and saves everything when the run ends.
class Application : public Gtk::Application {
public:
    // `environment` replaces the running application's folders and services (for tests); without
    // it they are worked out at start-up.
    static Glib::RefPtr<Application> create(std::optional<AppEnvironment> environment = {});
    ~Application() override;

    // Null before start-up.
    AppContext* context() const { return context_.get(); }
    MainWindow* mainWindow() const { return window_; }

protected:
    Application(std::optional<AppEnvironment> environment,
                std::shared_ptr<SettingsFileRead> settingsRead);
    void on_startup() override;
    void on_activate() override;
    void on_shutdown() override;

private:
    void addMenuCommands();
    void updateCheckCommand();
    void applyThemeMode();
    void watchWindow(MainWindow& window);
    // The application's mark as the windows' icon when the system's icon theme lacks it.
    void showBundledWindowIcon();
    void showSettings();
    void showShortcuts();
    // Quitting: every window closes as it would from its frame.
    void closeEveryWindow();
    void shareWindowCommands();

    std::optional<AppEnvironment> environment_;
    std::shared_ptr<SettingsFileRead> settingsRead_;
    std::unique_ptr<AppContext> context_;
    MainWindow* window_ = nullptr;
    WindowSlot settings_;
    WindowSlot shortcuts_;
    // The open window's; null without one.
    Glib::RefPtr<Gio::SimpleAction> checkForUpdates_;
    Glib::RefPtr<Gio::Menu> appSection_;
    unsigned termSource_ = 0;
    unsigned intSource_ = 0;
};

}  // namespace qv
