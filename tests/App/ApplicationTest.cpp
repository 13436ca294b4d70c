#include "App/Application.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/shortcutswindow.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "App/MainWindow.h"
#include "Controllers/Shell/Commands.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Engine/EngineTestKit.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeServer.h"
#include "Support/ProcessMaps.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"
#include "Support/Ui/Frames.h"
#include "Support/Ui/Keys.h"
#include "Views/Chat/ChatView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class ApplicationTest : public ::testing::Test {
protected:
    // One application per process: a registered application keeps its object on the session bus.
    static void SetUpTestSuite() {
        dir = new test::TempDir();
        AppEnvironment environment;
        environment.settingsFile = *dir / "settings.json";
        environment.conversationsFile = *dir / "conversations.json";
        environment.preferencesFile = *dir / "preferences.ini";
        environment.bridgeFolder = *dir / "bridge";
        environment.secrets = std::make_shared<MemorySecretStore>();
        environment.sync = std::make_shared<InMemoryKeyValueSync>();
        environment.updater.http = std::make_shared<HttpClient>();
        environment.updater.currentVersion = "1.0.0";
        environment.updater.cachesFolder = *dir / "cache";
        environment.updater.privateTempFolder = *dir / "private";
        // A site's screens ask GitHub; nothing here answers, and nothing leaves the machine.
        environment.engine.gitHubBaseURL = "http://127.0.0.1:9";
        resourcePathsBeforeStart =
            Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->get_resource_path();
        app = new Glib::RefPtr<Application>(Application::create(std::move(environment)));
        registered = (*app)->register_application();
    }

    void SetUp() override {
        ASSERT_TRUE(registered);
        ASSERT_NE((*app)->context(), nullptr);
    }

    static Application& application() { return **app; }

    // The title of the first item of the first menu (the application menu).
    std::string checkCommandTitle() {
        auto bar = application().get_menubar();
        GMenuModel* menu = g_menu_model_get_item_link(bar->gobj(), 0, G_MENU_LINK_SUBMENU);
        gchar* label = nullptr;
        g_menu_model_get_item_attribute(menu, 0, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        std::string title = label != nullptr ? label : "";
        g_free(label);
        g_object_unref(menu);
        return title;
    }

    bool enabled(MainWindow& window, std::string_view action) {
        auto simple =
            std::dynamic_pointer_cast<Gio::SimpleAction>(window.lookup_action(std::string(action)));
        return simple && simple->get_enabled();
    }

    // The onboarding pages: the update check after launch waits for the shell, so none starts.
    static MainWindow& openWindow() {
        application().context()->settings()->setHasCompletedOnboarding(false);
        application().activate();
        return *application().mainWindow();
    }

    static void closeWindow() {
        if (auto* window = application().mainWindow()) window->hide();
    }

    // Left to the end of the process, like the application they stand for.
    static inline test::TempDir* dir = nullptr;
    static inline Glib::RefPtr<Application>* app = nullptr;
    static inline bool registered = false;
    static inline std::vector<std::string> resourcePathsBeforeStart;
};

// One settings window at a time: asking again brings it forward; closing it lets it go.
TEST_F(ApplicationTest, SettingsOpensOneWindowAndClosingReleasesIt) {
    auto settingsWindows = [&] {
        std::vector<SettingsWindow*> found;
        for (Gtk::Window* window : application().get_windows()) {
            if (auto* settings = dynamic_cast<SettingsWindow*>(window)) found.push_back(settings);
        }
        return found;
    };
    ASSERT_TRUE(settingsWindows().empty());
    application().activate_action(std::string(commands::kPreferences));
    application().activate_action(std::string(commands::kPreferences));
    ASSERT_EQ(settingsWindows().size(), 1u);
    SettingsWindow& window = *settingsWindows().front();
    EXPECT_EQ(window.get_title(), "GitHub");
    EXPECT_FALSE(window.get_resizable());
    ASSERT_TRUE(test::spinUntil([&] { return window.get_mapped(); }));
    window.close();
    ASSERT_TRUE(test::spinUntil([&] { return settingsWindows().empty(); }));
}

TEST_F(ApplicationTest, TheWindowRunsTheLaunchWorkWhenItShowsAndFollowsTheTheme) {
    EXPECT_FALSE(application().context()->launched());
    application().activate();
    ASSERT_NE(application().mainWindow(), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return application().context()->launched(); }));
    application().mainWindow()->hide();
    EXPECT_EQ(application().mainWindow(), nullptr);

    auto* manager = adw_style_manager_get_default();
    struct Case {
        ThemeMode mode;
        AdwColorScheme scheme;
    };
    for (auto c : {Case{ThemeMode::Dark, ADW_COLOR_SCHEME_FORCE_DARK},
                   Case{ThemeMode::Light, ADW_COLOR_SCHEME_FORCE_LIGHT},
                   Case{ThemeMode::System, ADW_COLOR_SCHEME_DEFAULT}}) {
        application().context()->settings()->setThemeMode(c.mode);
        EXPECT_EQ(adw_style_manager_get_color_scheme(manager), c.scheme);
    }
}

// The display's icon theme reads its index on a worker as it is made; a folder added after that
// throws the read away, and the first icon reads it again on the main thread. Starting and
// showing the first screen add none: our icons come from the resource bundle.
TEST_F(ApplicationTest, StartingAddsNoFolderToTheIconTheme) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    EXPECT_EQ(theme->get_resource_path(), resourcePathsBeforeStart);
    application().context()->settings()->setHasCompletedOnboarding(true);
    auto* window = new MainWindow(application().context()->screenContext());
    window->set_default_size(1180, 780);
    window->present();
    ASSERT_TRUE(test::layoutSettles(*window));
    EXPECT_EQ(theme->get_resource_path(), resourcePathsBeforeStart);
    window->destroy();
}

// The first screen's icons are plain symbolic SVG documents, which we draw ourselves: the SVG
// renderer (librsvg, some 4 MiB with its XML parser) stays out of the process until a screen
// shows an icon we leave to the toolkit. With a site, the first screen is its dashboard, whose
// tiles show some of the stock theme's older icons.
TEST_F(ApplicationTest, TheFirstScreenPaintsWithoutLoadingTheSvgRenderer) {
    ASSERT_FALSE(test::libraryMapped("librsvg")) << "loaded before the window was built";
    auto settings = application().context()->settings();
    settings->setHasCompletedOnboarding(true);
    auto* window = new MainWindow(application().context()->screenContext());
    window->set_default_size(1180, 780);
    window->present();
    ASSERT_TRUE(test::layoutSettles(*window));
    EXPECT_FALSE(test::libraryMapped("librsvg")) << "the first screen loaded the SVG renderer";

    SiteWorkspace site;
    site.name = "Site";
    site.gitOwner = "octo";
    site.gitRepo = "site";
    settings->setWorkspaces({site});
    settings->setActiveWorkspaceID(site.id);
    ASSERT_TRUE(test::layoutSettles(*window));
    EXPECT_FALSE(test::libraryMapped("librsvg")) << "a site's dashboard loaded the SVG renderer";
    window->destroy();
    delete window;
}

// The window's commands live on the window, so these tests open it; they come last, after the
// tests of what happens before the first window shows.
TEST_F(ApplicationTest, MenuCommandsHaveTheirShortcutsAndPostTheirRequests) {
    using SheetKind = RootView::SheetKind;
    using Posted = std::function<void()>;
    // Counts, through `posted`, what the command asks of the window.
    using Watch = std::function<sigc::connection(RootController&, Posted posted)>;
    struct Case {
        std::string_view action;
        const char* accel;
        Watch watch;
        // The sheet the command opens itself.
        std::optional<SheetKind> opens = std::nullopt;
    };
    const Case cases[] = {
        {commands::kNewChat, "<Control>n", nullptr},
        {commands::kCommandPalette, "<Control>k", nullptr, SheetKind::Palette},
        // Each run ends in one toast with its outcome.
        {commands::kOpenInVSCode, "<Shift><Control>v",
         [](RootController& root, Posted posted) {
             return root.signalToast().connect([posted](const std::string& text, bool) {
                 if (text != OpenInVSCode::kPreparing) posted();
             });
         }},
        {commands::kRefreshPreview, "<Shift><Control>r",
         [](RootController& root, Posted posted) {
             return root.hooks().onRefreshPreview(std::move(posted));
         }},
        {commands::kDebugCurrentSite, "<Shift><Control>d", nullptr, SheetKind::DebugBrief},
        {commands::kPreferences, "<Control>comma", nullptr},
    };
    MainWindow& window = openWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const auto* spec = commands::find(c.action);
        ASSERT_NE(spec, nullptr);
        auto accels = application().get_accels_for_action(commands::detailedName(*spec));
        ASSERT_EQ(accels.size(), 1u);
        EXPECT_EQ(accels[0], c.accel);
        if (c.opens) {
            RootView& root = window.rootView();
            EXPECT_TRUE(window.activate_action(commands::detailedName(*spec)));
            // With the palette open, the debug sheet waits until the palette has begun to close.
            EXPECT_TRUE(test::spinUntil([&] { return root.sheet(*c.opens) != nullptr; }));
            continue;
        }
        if (!c.watch) continue;
        int posted = 0;
        auto connection = c.watch(window.rootView().controller(), [&] { ++posted; });
        EXPECT_TRUE(window.activate_action(commands::detailedName(*spec)));
        EXPECT_TRUE(test::spinUntil([&] { return posted > 0; }));
        connection.disconnect();
        EXPECT_EQ(posted, 1);
    }
    EXPECT_TRUE(application().get_accels_for_action("win.check-for-updates").empty());
    closeWindow();
}

TEST_F(ApplicationTest, NewChatEmptiesTheTranscript) {
    MainWindow& window = openWindow();
    ChatMessage message;
    message.role = ChatRole::User;
    message.text = "hello";
    application().context()->engine()->setTranscript({message});
    EXPECT_TRUE(window.activate_action("win.new-chat"));
    EXPECT_TRUE(application().context()->engine()->transcript().empty());
    closeWindow();
}

TEST_F(ApplicationTest, CheckForUpdatesReadsCheckingAndIsDisabledWhileItRuns) {
    test::FakeServer feed;
    feed.route("GET", "/feed.json", [](const test::FakeRequest&) {
        auto response =
            test::FakeResponse::json(200, R"({"version":"1.0.0","url":"","notes":"","sha256":""})");
        response.delay = 300ms;
        return response;
    });
    application().context()->settings()->setUpdateFeedURL(feed.url("/feed.json"));
    MainWindow& window = openWindow();
    EXPECT_EQ(checkCommandTitle(), "Check for Updates\u2026");
    EXPECT_TRUE(enabled(window, commands::kCheckForUpdates));

    EXPECT_TRUE(window.activate_action("win.check-for-updates"));
    EXPECT_TRUE(application().context()->updater()->checking());
    EXPECT_EQ(checkCommandTitle(), "Checking for Updates\u2026");
    EXPECT_FALSE(enabled(window, commands::kCheckForUpdates));

    ASSERT_TRUE(test::spinUntil([&] { return !application().context()->updater()->checking(); }));
    EXPECT_TRUE(
        application().context()->updater()->upToDate());  // the user asked, so the answer shows
    EXPECT_EQ(checkCommandTitle(), "Check for Updates\u2026");
    EXPECT_TRUE(enabled(window, commands::kCheckForUpdates));
    EXPECT_EQ(feed.requests().size(), 1u);
    closeWindow();
}

// The settings window is a window of its own; the main window's keys still work from it, and
// once the main window is gone they run nothing.
TEST_F(ApplicationTest, TheMainWindowsKeysWorkFromTheSettingsWindow) {
    MainWindow& main = openWindow();
    application().activate_action(std::string(commands::kPreferences));
    SettingsWindow* settings = nullptr;
    for (Gtk::Window* window : application().get_windows()) {
        if (auto* found = dynamic_cast<SettingsWindow*>(window)) settings = found;
    }
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(main.rootView().palette(), nullptr);
    EXPECT_TRUE(test::pressKey(*settings, GDK_KEY_k, GDK_CONTROL_MASK));
    EXPECT_NE(main.rootView().palette(), nullptr);
    // Stop stays with the main window: here even a busy run leaves the key to the field.
    application().context()->settings()->setHasCompletedOnboarding(true);
    main.activate_action("win.destination", Glib::Variant<Glib::ustring>::create("Agent"));
    AgentEngine& engine = *application().context()->engine();
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    ASSERT_TRUE(test::spinUntil([&] { return main.lookup_action("stop")->get_enabled(); }));
    EXPECT_FALSE(test::pressKey(*settings, GDK_KEY_period, GDK_CONTROL_MASK));
    EXPECT_TRUE(isBusy(engine.state()));
    AgentEngineTestPeer::setState(engine, AgentState::Idle);

    closeWindow();
    ASSERT_EQ(application().mainWindow(), nullptr);
    EXPECT_FALSE(test::pressKey(*settings, GDK_KEY_k, GDK_CONTROL_MASK));
    settings->close();
}

// Whether a chat pane under `widget` is on screen.
bool chatOnScreen(Gtk::Widget& widget) {
    if (dynamic_cast<ChatView*>(&widget)) return widget.get_mapped();
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (chatOnScreen(*child)) return true;
    }
    return false;
}

// Ctrl+Period stops a run only while the chat shows it busy. Otherwise the window's keys leave
// it to the focused widget, where the message field opens its emoji chooser.
TEST_F(ApplicationTest, CtrlPeriodStopsOnlyABusyRunTheChatShows) {
    MainWindow& window = openWindow();
    application().context()->settings()->setHasCompletedOnboarding(true);
    AgentEngine& engine = *application().context()->engine();
    struct Case {
        Destination destination;
        bool busy;
        bool stops;
    };
    const Case cases[] = {
        {Destination::Agent, true, true},
        {Destination::Agent, false, false},
        {Destination::Sites, true, false},
        {Destination::Sites, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << title(c.destination) << (c.busy ? " busy" : " idle"));
        EXPECT_TRUE(window.activate_action(
            "win.destination",
            Glib::Variant<Glib::ustring>::create(std::string(title(c.destination)))));
        const bool chat = c.destination == Destination::Agent;
        ASSERT_TRUE(test::spinUntil([&] { return chatOnScreen(window) == chat; }));
        AgentEngineTestPeer::setState(engine, c.busy ? AgentState::Thinking : AgentState::Idle);
        EXPECT_EQ(test::pressKey(window, GDK_KEY_period, GDK_CONTROL_MASK), c.stops);
        EXPECT_EQ(isBusy(engine.state()), c.busy && !c.stops);
    }
    AgentEngineTestPeer::setState(engine, AgentState::Idle);
    closeWindow();
}

template <typename W>
W* openWindowOf(Gtk::Application& app) {
    for (Gtk::Window* window : app.get_windows()) {
        if (auto* found = dynamic_cast<W*>(window)) return found;
    }
    return nullptr;
}

// The settings window belongs to the main one (the window manager places it over that and
// offers no minimise), is not modal, and Escape and Ctrl+W close it.
TEST_F(ApplicationTest, TheSettingsWindowIsTheMainWindowsAndItsKeysCloseIt) {
    MainWindow& main = openWindow();
    for (auto [key, modifiers] :
         {std::pair{GDK_KEY_Escape, GdkModifierType{}}, std::pair{GDK_KEY_w, GDK_CONTROL_MASK}}) {
        SCOPED_TRACE(gdk_keyval_name(key));
        application().activate_action(std::string(commands::kPreferences));
        auto* settings = openWindowOf<SettingsWindow>(application());
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->get_transient_for(), &main);
        EXPECT_FALSE(settings->get_modal());
        ASSERT_TRUE(test::spinUntil([&] { return settings->get_mapped(); }));
        EXPECT_TRUE(test::pressKey(*settings, key, modifiers));
        ASSERT_TRUE(test::spinUntil(
            [&] { return openWindowOf<SettingsWindow>(application()) == nullptr; }));
    }
    closeWindow();
}

// The Keyboard Shortcuts window lists exactly the keys of the command table, each under the
// table's title, and closes on Ctrl+W like any window.
TEST_F(ApplicationTest, TheShortcutsWindowListsTheKeysOfTheCommandTable) {
    MainWindow& main = openWindow();
    EXPECT_TRUE(test::pressKey(main, GDK_KEY_question, GDK_CONTROL_MASK));
    auto* shortcuts = openWindowOf<Gtk::ShortcutsWindow>(application());
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(shortcuts->get_transient_for(), &main);
    EXPECT_EQ(shortcuts->get_title(), "Keyboard Shortcuts");

    // Its search page holds a second copy of every shortcut.
    std::set<std::pair<std::string, std::string>> listed;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (GTK_IS_SHORTCUTS_SHORTCUT(widget)) {
            gchar* title = nullptr;
            gchar* accelerator = nullptr;
            g_object_get(widget, "title", &title, "accelerator", &accelerator, nullptr);
            listed.emplace(title != nullptr ? title : "",
                           accelerator != nullptr ? accelerator : "");
            g_free(title);
            g_free(accelerator);
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
             child = gtk_widget_get_next_sibling(child)) {
            walk(child);
        }
    };
    walk(GTK_WIDGET(shortcuts->gobj()));
    std::set<std::pair<std::string, std::string>> expected;
    for (const auto& spec : commands::all()) {
        if (spec.accel.empty()) continue;
        EXPECT_FALSE(spec.title.empty()) << spec.name;
        EXPECT_TRUE(expected.emplace(std::string(spec.title), std::string(spec.accel)).second);
    }
    EXPECT_EQ(listed, expected);

    ASSERT_TRUE(test::spinUntil([&] { return shortcuts->get_mapped(); }));
    EXPECT_TRUE(test::pressKey(*shortcuts, GDK_KEY_w, GDK_CONTROL_MASK));
    ASSERT_TRUE(test::spinUntil(
        [&] { return openWindowOf<Gtk::ShortcutsWindow>(application()) == nullptr; }));
    closeWindow();
}

// An editor or the file manager starts in the display's launch context, whose startup
// notification or activation token brings it to the front.
TEST_F(ApplicationTest, ProgramsStartInTheDisplaysLaunchContext) {
    auto context = EditorBridge::Environment::current().launchContext();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GDK_IS_APP_LAUNCH_CONTEXT(context.get()));
    EXPECT_EQ(gdk_app_launch_context_get_display(GDK_APP_LAUNCH_CONTEXT(context.get())),
              gdk_display_get_default());
}

// F10 opens the application's menu, which offers the Keyboard Shortcuts window and Quit.
TEST_F(ApplicationTest, F10OpensTheMainMenu) {
    MainWindow& main = openWindow();
    EXPECT_TRUE(test::pressKey(main, GDK_KEY_F10, GdkModifierType{}));
    Gtk::PopoverMenu* menu = main.rootView().mainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return menu->get_mapped(); }));
    // One list: the bar's menus are its sections, Keyboard Shortcuts among their items.
    std::vector<std::string> actions;
    GMenuModel* list = menu->get_menu_model()->gobj();
    for (int i = 0; i < g_menu_model_get_n_items(list); ++i) {
        EXPECT_EQ(g_menu_model_get_item_link(list, i, G_MENU_LINK_SUBMENU), nullptr);
        GMenuModel* section = g_menu_model_get_item_link(list, i, G_MENU_LINK_SECTION);
        ASSERT_NE(section, nullptr);
        for (int j = 0; j < g_menu_model_get_n_items(section); ++j) {
            gchar* action = nullptr;
            if (g_menu_model_get_item_attribute(section, j, G_MENU_ATTRIBUTE_ACTION, "s",
                                                &action)) {
                actions.emplace_back(action);
                g_free(action);
            }
        }
        g_object_unref(section);
    }
    EXPECT_NE(std::find(actions.begin(), actions.end(), "app.shortcuts"), actions.end());
    EXPECT_NE(std::find(actions.begin(), actions.end(), "app.quit"), actions.end());

    // Each item shows its command's keys from the table, in the desktop's wording, and an item
    // without keys shows none.
    std::map<std::string, std::string> shown;
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton" &&
            gtk_widget_get_visible(widget)) {
            gchar* text = nullptr;
            g_object_get(widget, "text", &text, nullptr);
            std::string keys;
            std::function<void(GtkWidget*)> findKeys = [&](GtkWidget* w) {
                if (GTK_IS_LABEL(w) &&
                    std::string_view(gtk_widget_get_css_name(w)) == "accelerator" &&
                    gtk_widget_get_visible(w)) {
                    keys = gtk_label_get_text(GTK_LABEL(w));
                }
                for (GtkWidget* c = gtk_widget_get_first_child(w); c != nullptr;
                     c = gtk_widget_get_next_sibling(c)) {
                    findKeys(c);
                }
            };
            findKeys(widget);
            shown[text != nullptr ? text : ""] = keys;
            g_free(text);
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
             child = gtk_widget_get_next_sibling(child)) {
            walk(child);
        }
    };
    walk(GTK_WIDGET(menu->gobj()));
    auto keysOf = [](std::string_view name) {
        const commands::CommandSpec* spec = commands::find(name);
        guint key = 0;
        GdkModifierType modifiers{};
        if (spec == nullptr ||
            !gtk_accelerator_parse(std::string(spec->accel).c_str(), &key, &modifiers)) {
            return std::string();
        }
        gchar* label = gtk_accelerator_get_label(key, modifiers);
        std::string out = label;
        g_free(label);
        return out;
    };
    const std::map<std::string, std::string> expected = {
        {"Check for Updates\u2026", ""},
        {"Settings\u2026", keysOf(commands::kPreferences)},
        {"Keyboard Shortcuts", keysOf(commands::kShortcuts)},
        {"Quit", keysOf(commands::kQuit)},
        {"New Chat", keysOf(commands::kNewChat)},
        {"Command Palette\u2026", keysOf(commands::kCommandPalette)},
        {"Open in VSCode", keysOf(commands::kOpenInVSCode)},
        {"Refresh Preview", keysOf(commands::kRefreshPreview)},
        {"Debug Current Site", keysOf(commands::kDebugCurrentSite)},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(expected.at("Quit"), "Ctrl+Q");
    menu->popdown();
    closeWindow();
}

// Quitting closes every window as its frame would: the main window hears its close request.
TEST_F(ApplicationTest, CtrlQClosesEveryWindow) {
    MainWindow& main = openWindow();
    application().activate_action(std::string(commands::kPreferences));
    application().activate_action(std::string(commands::kShortcuts));
    bool asked = false;
    main.signal_close_request().connect(
        [&] {
            asked = true;
            return false;
        },
        false);
    EXPECT_TRUE(test::pressKey(main, GDK_KEY_q, GDK_CONTROL_MASK));
    const bool closed = test::spinUntil([&] {
        return application().get_windows().empty() && application().mainWindow() == nullptr;
    });
    for (Gtk::Window* left : application().get_windows()) {
        ADD_FAILURE() << "left open: " << G_OBJECT_TYPE_NAME(left->gobj()) << " "
                      << left->get_title() << (left->get_visible() ? " shown" : " hidden");
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace qv
