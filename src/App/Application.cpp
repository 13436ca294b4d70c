#include "App/Application.h"

#include <adwaita.h>
#include <gdkmm/display.h>
#include <glib-unix.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "App/Actions.h"
#include "App/AppStyles.h"
#include "App/CommandLine.h"
#include "App/InspectorCounts.h"
#include "App/LoopStats.h"
#include "App/MainWindow.h"
#include "App/ScreenFactories.h"
#include "Controllers/Shell/Commands.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/Typography.h"
#include "Platform/Core/AppLaunch.h"
#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/HeapTrim.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Settings/SettingsFileRead.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/ShortcutsWindow.h"

namespace qv {
namespace {

// libadwaita's empty stand-in for the toolkit's stock theme.
constexpr const char* kEmptyStockTheme = "Adwaita-empty";
// GTK_THEME was set by us until the display's settings are made.
bool stockThemeOverridden = false;

constexpr const char* kCheckTitle = "Check for Updates\u2026";
constexpr const char* kCheckingTitle = "Checking for Updates\u2026";

gboolean quitOnSignal(gpointer app) {
    static_cast<Application*>(app)->quit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

Application::Application(std::optional<AppEnvironment> environment,
                         std::shared_ptr<SettingsFileRead> settingsRead)
    // An instance with its own environment (a test) must not hand over to a running application.
    : Gtk::Application(kAppId, environment ? Gio::Application::Flags::NON_UNIQUE
                                           : Gio::Application::Flags::DEFAULT_FLAGS),
      environment_(std::move(environment)),
      settingsRead_(std::move(settingsRead)) {
    Glib::set_application_name("Quorvane");
    command_line::addOptions(G_APPLICATION(gobj()));
}

Application::~Application() {
    if (termSource_ != 0) g_source_remove(termSource_);
    if (intSource_ != 0) g_source_remove(intSource_);
}

Glib::RefPtr<Application> Application::create(std::optional<AppEnvironment> environment) {
    // The settings file is read and parsed on a worker from here, while the toolkit starts (the
    // base class's constructor opens the display); the store takes the result at start-up.
    std::shared_ptr<SettingsFileRead> settingsRead;
    if (!environment) {
        // Set here, before any thread runs (see on_startup).
        if (g_getenv("GTK_THEME") == nullptr) {
            g_setenv("GTK_THEME", kEmptyStockTheme, TRUE);
            stockThemeOverridden = true;
        }
        settingsRead = SettingsFileRead::start(SettingsStore::fileURL());
    }
    return Glib::make_refptr_for_instance<Application>(
        new Application(std::move(environment), std::move(settingsRead)));
}

void Application::on_startup() {
    loop_stats::installFromEnvironment();
    // The bundled faces must be known before any widget measures text.
    Typography::registerBundledFonts();
    if (stockThemeOverridden) {
        // libadwaita swaps the toolkit's stock theme for an empty one and brings its own
        // stylesheet, but the stock theme (some 80 M instructions) is parsed first, when the
        // display's settings are made, only to be thrown away. They are made here with the empty
        // theme already named through the toolkit's override, which is lifted before libadwaita
        // looks at it (it leaves the styles alone while the override is set). A theme the user
        // forces that way was left as it is.
        gtk_settings_get_default();
        g_unsetenv("GTK_THEME");
        stockThemeOverridden = false;
    }
    // The display's icon theme reads its index on a worker from the moment it is made, and a
    // folder added once that read has begun throws it away: the first icon would wait for the
    // worker and read the index again on this thread. libadwaita adds its folder as it makes
    // the theme, so it goes first; our own icons are read from the resource bundle, and the
    // base class adds no folder.
    adw_init();
    g_application_set_resource_base_path(G_APPLICATION(gobj()), nullptr);
    Gtk::Application::on_startup();
    installAppStyles();
    // Installed, the mark is in the system's icon theme; the build tree's program finds it in
    // the resource bundle once its first frame is painted (showBundledWindowIcon).
    Gtk::Window::set_default_icon_name(kAppId);
    // A program started for the user (an editor, the file manager) gets the display's launch
    // context: its startup notification or activation token brings it to the front.
    app_launch::setContextMaker([] {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr) return gobj::Ptr<GAppLaunchContext>();
        return gobj::adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    });

    // The stores exist before any window, for the whole run.
    AppEnvironment environment =
        environment_ ? std::move(*environment_) : AppEnvironment::forRunningApp([this] {
            quit();
            return true;
        });
    environment_.reset();
    if (!environment.settingsRead) environment.settingsRead = std::move(settingsRead_);
    context_ = std::make_unique<AppContext>(std::move(environment));

    applyThemeMode();
    context_->settings()->signalChanged().connect(sigc::track_obj(
        [this](SettingsStore::Property p) {
            if (p == SettingsStore::Property::ThemeMode) applyThemeMode();
        },
        *this));
    addMenuCommands();

    // A polite kill ends the run the same way as quitting from the window, with every save.
    termSource_ = g_unix_signal_add(SIGTERM, quitOnSignal, this);
    intSource_ = g_unix_signal_add(SIGINT, quitOnSignal, this);
}

void Application::on_activate() {
    if (window_ == nullptr) {
        window_ = new MainWindow(context_->screenContext());
        actions::installWindowActions(*window_, window_->rootView(), [this] {
            if (context_) context_->checkForUpdates();
        });
        checkForUpdates_ = std::dynamic_pointer_cast<Gio::SimpleAction>(
            window_->lookup_action(std::string(commands::kCheckForUpdates)));
        updateCheckCommand();
        // Closed from its frame, by Ctrl+W or by Quit, it is hidden and let go below: destroyed
        // in place, it left this pointer to a gone window.
        window_->set_hide_on_close(true);
        add_window(*window_);
        watchWindow(*window_);
        window_->signal_hide().connect([this] {
            // It lists the main window's keys and would keep the run going on its own.
            shortcuts_.close();
            if (context_) context_->saveForLifecycle();
            checkForUpdates_.reset();
            delete window_;
            window_ = nullptr;
            shareWindowCommands();
        });
        shareWindowCommands();
    }
    window_->present();
}

void Application::on_shutdown() {
    if (context_) inspector_counts::writeReport(*context_->browser()->inspector());
    // Queued main-loop work no longer runs from here on, so the saves happen right here.
    if (context_) context_->shutdown();
    Gtk::Application::on_shutdown();
    loop_stats::writeReport();
}

void Application::watchWindow(MainWindow& window) {
    // The launch work belongs to the window's content: once per window, when it first shows.
    auto launch = std::make_shared<sigc::connection>();
    *launch = window.signal_map().connect([this, launch, &window] {
        launch->disconnect();
        if (context_) context_->runLaunchWork();
        // The search for a local model runtime and the reads of the saved conversations and
        // of the keys and accounts in the keychain wait until the first frame is painted, so
        // that they never delay the window: the second tick comes after that paint.
        auto ticks = std::make_shared<int>(0);
        window.add_tick_callback([this, ticks](const Glib::RefPtr<Gdk::FrameClock>&) {
            if (++*ticks < 2) return true;
            limitHeapRetention();
            if (context_) {
                context_->readSecrets();
                context_->readConversations();
                context_->lookForOnDeviceModel();
            }
            showBundledWindowIcon();
            // Start-up leaves megabytes of freed heap (styles parsed, icons decoded, files
            // read) that malloc keeps for reuse, and the stack its deepest call dirtied; an idle
            // window needs neither back. The launch work and the search above go on for a
            // moment after this frame, and what they free is returned too when the trim waits
            // for them.
            Glib::signal_timeout().connect_seconds_once(
                [] {
                    releaseFreeHeap();
                    releaseUnusedStack();
                },
                3, Glib::PRIORITY_LOW);
            return false;
        });
    });
    window.property_is_active().signal_changed().connect(sigc::track_obj(
        [this, &window] {
            if (!window.is_active() && context_) context_->saveForLifecycle();
        },
        window));
}

void Application::showBundledWindowIcon() {
    auto display = Gdk::Display::get_default();
    if (!display) return;
    auto theme = Gtk::IconTheme::get_for_display(display);
    // Adding the folder makes the theme read its index again, so only when the mark is missing.
    if (!theme->has_icon(kAppId)) SymbolIcon::addBundledFolder(theme->gobj());
}

void Application::showSettings() {
    const bool opening = settings_.empty();
    // Over the main window, without a minimise of its own; it stays when that closes.
    settings_.presentBeside(window_, [this] {
        auto* settings =
            Gtk::make_managed<SettingsWindow>(makeSettingsController(context_->screenContext()));
        // Closed, it goes, so that it never keeps the application running on its own.
        add_window(*settings);
        return settings;
    });
    if (opening) shareWindowCommands();
}

void Application::showShortcuts() {
    // Over the window it was asked from.
    Gtk::Window* owner = get_active_window();
    if (owner == nullptr || owner == shortcuts_.get()) owner = window_;
    shortcuts_.presentBeside(owner, [this] {
        Gtk::ShortcutsWindow* shortcuts = Gtk::manage(makeShortcutsWindow());
        // One of the application's windows, so that its keys (Ctrl+W) work here too.
        add_window(*shortcuts);
        return shortcuts;
    });
}

void Application::closeEveryWindow() {
    // As closing each from its frame: the main window's close saves, and the run ends with the
    // last window.
    shortcuts_.close();
    settings_.close();
    if (window_ != nullptr) window_->close();
}

void Application::shareWindowCommands() {
    auto* settings = settings_.as<SettingsWindow>();
    if (settings == nullptr) return;
    // The window's keys (Ctrl+K and the rest) work from the settings window as from the main one;
    // with no main window they run nothing, and the settings window never holds on to a gone one.
    // Stop is left out: it stops the run the main window shows, and from here the key stays
    // with the focused field, as it did before stop was a window command.
    GActionGroup* shared = nullptr;
    if (window_ != nullptr) {
        GActionMap* source = G_ACTION_MAP(window_->gobj());
        GSimpleActionGroup* group = g_simple_action_group_new();
        gchar** names = g_action_group_list_actions(G_ACTION_GROUP(source));
        for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
            if (std::string_view(*name) == commands::kStop) continue;
            if (GAction* action = g_action_map_lookup_action(source, *name)) {
                g_action_map_add_action(G_ACTION_MAP(group), action);
            }
        }
        g_strfreev(names);
        shared = G_ACTION_GROUP(group);
    }
    gtk_widget_insert_action_group(GTK_WIDGET(settings->gobj()), "win", shared);
    if (shared != nullptr) g_object_unref(shared);
}

void Application::applyThemeMode() {
    AdwColorScheme scheme = ADW_COLOR_SCHEME_DEFAULT;
    switch (context_->settings()->themeMode()) {
        case ThemeMode::System:
            scheme = ADW_COLOR_SCHEME_DEFAULT;
            break;
        case ThemeMode::Light:
            scheme = ADW_COLOR_SCHEME_FORCE_LIGHT;
            break;
        case ThemeMode::Dark:
            scheme = ADW_COLOR_SCHEME_FORCE_DARK;
            break;
    }
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), scheme);
}

void Application::addMenuCommands() {
    actions::installAppActions(*this, {.preferences = [this] { showSettings(); },
                                       .shortcuts = [this] { showShortcuts(); },
                                       .quit = [this] { closeEveryWindow(); }});
    actions::installAccelerators(*this);
    set_menubar(actions::menuBar(kCheckTitle, appSection_));

    context_->updater()->signalChanged().connect(
        sigc::track_obj([this] { updateCheckCommand(); }, *this));
    updateCheckCommand();
}

void Application::updateCheckCommand() {
    const auto& updater = *context_->updater();
    if (checkForUpdates_)
        checkForUpdates_->set_enabled(!updater.checking() && !updater.installing());
    const char* title = updater.checking() ? kCheckingTitle : kCheckTitle;
    appSection_->remove(0);
    appSection_->insert_item(0, actions::menuItem(title, commands::kCheckForUpdates));
}

}  // namespace qv
