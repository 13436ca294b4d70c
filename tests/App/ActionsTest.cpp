/*
 * Checks that the command table from commands::all() agrees with what the application offers:
 * registered actions, menu items, palette entries, keys, README rows, popover rows and top bar
 * buttons. The fixture activates a real application whose files lie in a temporary folder, and the
 * tests look the table's entries up in its action groups. Keys are compared only after both sides
 * have gone through canonical(). Tests that press rows or buttons put a recorder in place of the
 * real actions, so that the command asked for is seen without being run.
 */
#include "App/Actions.h"

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "App/Application.h"
#include "App/MainWindow.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Controllers/Shell/Commands.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/SourceDir.h"
#include "Support/TempDir.h"
#include "Views/ScreenStage.h"
#include "Views/Shell/PopoverParts.h"
#include "Views/Shell/RecordedCommands.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/ShellPopovers.h"
#include "Views/Shell/TopBar.h"

namespace qv {
namespace {

using commands::CommandSpec;
using commands::Param;
using commands::Scope;

// One key in GTK's canonical form, so that "<Control><Shift>v" and "<Shift><Control>v" agree.
std::string canonical(const std::string& accel) {
    // A failed parse shows as false or as a zero key. The text then comes back behind a "?", so it
    // cannot equal a key that was read and stays legible in the failure message.
    guint key = 0;
    GdkModifierType modifiers{};
    if (!gtk_accelerator_parse(accel.c_str(), &key, &modifiers) || key == 0) return "?" + accel;
    // GTK hands over a newly allocated string, so it is copied before it is freed.
    gchar* name = gtk_accelerator_name(key, modifiers);
    std::string out = name;
    g_free(name);
    return out;
}

// "Ctrl+Shift+D" as GTK writes it.
std::string fromReadme(const std::string& keys) {
    std::string accel;
    std::string rest = keys;
    // Each pass cuts one modifier off the front: "Ctrl+Shift+D" leaves "<Control><Shift>" in accel
    // and "D" in rest. A plus sign cannot be the key itself: "Ctrl++" gives an empty modifier and
    // comes back as "?Ctrl++".
    for (size_t plus; (plus = rest.find('+')) != std::string::npos; rest = rest.substr(plus + 1)) {
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "Ctrl")
            accel += "<Control>";
        else if (modifier == "Shift")
            accel += "<Shift>";
        else if (modifier == "Alt")
            accel += "<Alt>";
        else
            return "?" + keys;
    }
    std::string key = rest;
    // GTK's parser knows keys by their names, not by the character they print, so the question
    // mark has to be spelled out.
    if (key == "?") return canonical(accel + "question");
    // Function keys keep their capital; names of other keys are lower case.
    if (key.size() < 2 || key[0] != 'F' || !std::isdigit(static_cast<unsigned char>(key[1]))) {
        // A lone "F" is a letter and is lowered too; only an F followed by a digit, as in "F5",
        // skips this. The cast keeps std::tolower defined for bytes above 127.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return canonical(accel + key);
}

// Gives bare names without the group prefix, the form in which list_actions() returns them.
std::set<std::string> tableNames(Scope scope) {
    std::set<std::string> names;
    for (const auto& spec : commands::all()) {
        if (spec.scope == scope) names.insert(std::string(spec.name));
    }
    return names;
}

// Null means that the command takes no parameter. GIO answers the same for such an action, so the
// two results can be compared directly.
const GVariantType* parameterType(Param param) {
    switch (param) {
        case Param::None:
            return nullptr;
        case Param::Text:
            return G_VARIANT_TYPE_STRING;
        case Param::Bool:
            return G_VARIANT_TYPE_BOOLEAN;
    }
    return nullptr;
}

// Every "action" attribute of the menu and its submenus.
void menuActions(GMenuModel* menu, std::vector<std::string>& out) {
    // An item may carry an action, a link to an inner menu, or both, so the links are followed
    // whether or not an action was found. The "s" format yields a copy of the string that must be
    // freed here.
    for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
        gchar* action = nullptr;
        if (g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
            out.emplace_back(action);
            g_free(action);
        }
        for (const char* link : {G_MENU_LINK_SUBMENU, G_MENU_LINK_SECTION}) {
            // The linked menu comes with a reference of its own, which is dropped once the walk
            // through it has returned.
            if (GMenuModel* inner = g_menu_model_get_item_link(menu, i, link)) {
                menuActions(inner, out);
                g_object_unref(inner);
            }
        }
    }
}

class ActionsTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so window() may dereference the
    // main window without a check of its own. Registering comes before activating because the
    // startup stage belongs to registration, and activation must then have produced the window.
    void SetUp() override {
        AppEnvironment environment;
        environment.settingsFile = dir / "settings.json";
        environment.conversationsFile = dir / "conversations.json";
        environment.preferencesFile = dir / "preferences.ini";
        environment.bridgeFolder = dir / "bridge";
        environment.secrets = std::make_shared<MemorySecretStore>();
        environment.sync = std::make_shared<InMemoryKeyValueSync>();
        environment.updater.http = std::make_shared<HttpClient>();
        environment.updater.currentVersion = "1.0.0";
        environment.updater.cachesFolder = dir / "cache";
        environment.updater.privateTempFolder = dir / "private";
        app = Application::create(std::move(environment));
        ASSERT_TRUE(app->register_application());
        app->activate();
        ASSERT_NE(app->mainWindow(), nullptr);
    }

    void TearDown() override {
        // TearDown also runs after a SetUp that failed halfway, when the application or its window
        // may be missing.
        if (app && app->mainWindow()) app->mainWindow()->hide();
    }

    MainWindow& window() { return *app->mainWindow(); }

    // GTK's own actions of every window, such as "window.close".
    bool windowClassHas(const std::string& detailed) {
        GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(window().gobj());
        const char* name = nullptr;
        GType owner{};
        const GVariantType* parameter = nullptr;
        const char* property = nullptr;
        // The query goes through the class's actions by index and returns false past the last one.
        // A name that is found but takes a parameter counts as a miss, because the table's
        // focused-window commands are expected to take none.
        for (guint i = 0;
             gtk_widget_class_query_action(klass, i, &owner, &name, &parameter, &property); ++i) {
            if (detailed == name) return parameter == nullptr;
        }
        return false;
    }

    // The group a table entry lives in.
    Gio::ActionGroup& groupOf(const CommandSpec& spec) {
        // Whatever is not in the App scope resolves to the main window, so the registration test
        // handles FocusedWindow entries through windowClassHas() before it gets here.
        if (spec.scope == Scope::App) return *app;
        return static_cast<Gio::ActionGroup&>(window());
    }

    // Declared before the application and so destroyed after it: the folder is still there while
    // the application goes away.
    test::TempDir dir;
    Glib::RefPtr<Application> app;
};

TEST_F(ActionsTest, TheWindowAndTheApplicationRegisterExactlyTheTablesCommands) {
    std::set<std::string> onWindow;
    for (const auto& name : window().list_actions()) {
        if (name != "show-menubar") onWindow.insert(name);  // GTK's own
    }
    // Comparing whole sets fails both for a table entry that was not registered and for a
    // registered action that the table does not know.
    EXPECT_EQ(onWindow, tableNames(Scope::Window));
    std::set<std::string> onApp;
    for (const auto& name : app->list_actions()) onApp.insert(name);
    EXPECT_EQ(onApp, tableNames(Scope::App));

    for (const auto& spec : commands::all()) {
        SCOPED_TRACE(std::string(spec.name));
        // These are installed on the widget class by GTK and do not appear in the window's action
        // group, so the checks on parameter and state below do not apply to them.
        if (spec.scope == Scope::FocusedWindow) {
            EXPECT_TRUE(windowClassHas(commands::detailedName(spec)));
            continue;
        }
        auto& group = groupOf(spec);
        ASSERT_TRUE(group.has_action(std::string(spec.name)));
        const GVariantType* expected = parameterType(spec.param);
        const GVariantType* actual =
            g_action_group_get_action_parameter_type(group.gobj(), std::string(spec.name).c_str());
        if (expected == nullptr) {
            EXPECT_EQ(actual, nullptr);
        } else {
            // Fatal, because g_variant_type_equal must not be given null.
            ASSERT_NE(actual, nullptr);
            EXPECT_TRUE(g_variant_type_equal(actual, expected));
        }
        // A stateful command's state is of its parameter's type, a toggle's boolean.
        const GVariantType* state =
            g_action_group_get_action_state_type(group.gobj(), std::string(spec.name).c_str());
        EXPECT_EQ(state != nullptr, spec.stateful);
        if (state != nullptr) {
            EXPECT_TRUE(g_variant_type_equal(state, expected ? expected : G_VARIANT_TYPE_BOOLEAN));
        }
    }
}

TEST_F(ActionsTest, EveryMenuItemAndPaletteEntryNamesARegisteredCommand) {
    std::vector<std::string> items;
    menuActions(app->get_menubar()->gobj(), items);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(items.empty());
    for (const auto& item : items) {
        const auto dot = item.find('.');
        ASSERT_NE(dot, std::string::npos) << item;
        // Only the part after the first dot is looked up. Comparing the full name afterwards
        // catches a known command under the wrong group prefix, which could never be activated
        // from the menu.
        const auto* spec = commands::find(item.substr(dot + 1));
        ASSERT_NE(spec, nullptr) << item;
        EXPECT_EQ(commands::detailedName(*spec), item);
    }

    SiteWorkspace first;
    first.name = "Harbor Lights";
    SiteWorkspace second;
    second.name = "Cargo Docs";
    for (const auto& entry : CommandPaletteModel::actionsFor({first, second}, second.id)) {
        // An entry carries the bare command name, so the table's scope decides in which group the
        // action has to exist.
        const auto* spec = commands::find(entry.command.name);
        ASSERT_NE(spec, nullptr) << entry.id;
        EXPECT_TRUE(groupOf(*spec).has_action(std::string(spec->name))) << entry.id;
    }
}

// Checks in both directions. The first loop alone would miss a key set on an action that is not in
// the table, and the second alone would miss a table key that was not set.
TEST_F(ActionsTest, EachKeyIsOnItsTableCommandAndOnNothingElse) {
    for (const auto& spec : commands::all()) {
        SCOPED_TRACE(std::string(spec.name));
        const auto accels = app->get_accels_for_action(commands::detailedName(spec));
        if (spec.accel.empty()) {
            EXPECT_TRUE(accels.empty());
        } else {
            ASSERT_EQ(accels.size(), 1u);
            EXPECT_EQ(canonical(accels[0]), canonical(std::string(spec.accel)));
        }
    }
    for (const auto& action : app->list_action_descriptions()) {
        if (app->get_accels_for_action(action).empty()) continue;
        const auto dot = action.find('.');
        // The dot's position is counted in characters but used as a byte offset, which agree while
        // the text before it is ASCII. Without a dot, npos + 1 wraps to 0 and the whole name is
        // looked up.
        const auto* spec = commands::find(action.raw().substr(dot + 1));
        ASSERT_NE(spec, nullptr) << action << " has a key but is not a command";
        EXPECT_EQ(commands::detailedName(*spec), action.raw());
    }
}

TEST_F(ActionsTest, EveryKeyTheReadmeListsRunsExactlyOneCommand) {
    std::ifstream readme(test::sourceDir() / "README.md");
    ASSERT_TRUE(readme) << "README.md";
    // Takes rows whose first cell is one key and nothing else: "| Ctrl+Shift+D |" gives
    // "Ctrl+Shift+D" and "| F5 |" gives "F5". A header cell such as "| Key |" does not match.
    const std::regex row(R"(^\| ((?:Ctrl|Shift|Alt)\+[^ |]+|F[0-9]+) \|)");
    bool inKeyboard = false;
    std::set<std::string> listed;
    for (std::string line; std::getline(readme, line);) {
        // A second-level heading turns the section on or off, so tables elsewhere are ignored. A
        // "### " heading does not begin with "## " and leaves the section as it is.
        if (line.rfind("## ", 0) == 0) inKeyboard = line == "## Keyboard";
        std::smatch match;
        if (!inKeyboard || !std::regex_search(line, match, row)) continue;
        const std::string accel = fromReadme(match[1]);
        // Counting on after the first match catches a key given to two commands. A README key that
        // could not be read keeps its "?" and matches no readable table key, so it counts zero.
        int owners = 0;
        for (const auto& spec : commands::all()) {
            if (!spec.accel.empty() && canonical(std::string(spec.accel)) == accel) ++owners;
        }
        EXPECT_EQ(owners, 1) << match[1] << " read as " << accel;
        listed.insert(accel);
    }
    // Every command with a key is listed.
    for (const auto& spec : commands::all()) {
        // The loop above only leads from the README to the table. This one fails for a key the
        // README leaves out, and also when no row was recognised although the table has keys.
        if (!spec.accel.empty()) {
            EXPECT_TRUE(listed.count(canonical(std::string(spec.accel)))) << spec.name;
        }
    }
}

TEST_F(ActionsTest, EveryRowOfTheNavigationAndOverflowPopoversRunsARegisteredCommand) {
    // Both flags are on so that no row is left out for want of them.
    OverflowState everything;
    everything.showsPreviewRow = true;
    everything.hasActiveSite = true;
    test::RecordedCommands recorder;
    int closed = 0;
    PopoverActions actions;
    actions.close = [&closed] { ++closed; };
    for (Gtk::Box* panel : {shell_popovers::navigation(Destination::Agent, actions),
                            shell_popovers::overflow(everything, actions)}) {
        // Rows find their commands only inside a window.
        Gtk::Window holder;
        recorder.insertInto(holder);
        holder.set_child(*panel);
        const auto rows = test::descendants<PopoverRow>(holder);
        ASSERT_FALSE(rows.empty());
        for (PopoverRow* row : rows) {
            // Emptied before each press, so that the single command expected below can only come
            // from this row.
            recorder.ran.clear();
            const int closedBefore = closed;
            test::press(*row);
            ASSERT_EQ(recorder.ran.size(), 1u) << row->title();
            // Measured against the count before the press: a row has to close its popover exactly
            // once, not merely at some point.
            EXPECT_EQ(closed, closedBefore + 1) << row->title();
            const auto* spec = commands::find(recorder.ran.back().name);
            ASSERT_NE(spec, nullptr) << row->title();
            EXPECT_TRUE(groupOf(*spec).has_action(std::string(spec->name))) << row->title();
        }
        // The rows belong to this window's widget tree, so it is destroyed only after their last
        // use. The next panel gets a window of its own.
        holder.destroy();
    }
}

TEST_F(ActionsTest, TheTopBarsButtonsNameTheirCommandsAndShowTheirState) {
    app->context()->settings()->setHasCompletedOnboarding(true);
    RootView& root = window().rootView();
    // Guards the dereference below; the bar is asked for only after onboarding has been marked as
    // completed.
    ASSERT_NE(root.topBar(), nullptr);
    TopBar& bar = *root.topBar();

    // The table's window commands, recording instead of running, nearer to the bar than the
    // window's own: what a button asks for is seen and no screen is built for it.
    test::RecordedCommands recorder;
    root.insert_action_group("win", recorder.group);

    struct Case {
        std::string what;
        CommandButton* button;
        commands::Invocation expected;
    };
    std::vector<Case> cases;
    for (Destination d : kAllDestinations) {
        cases.push_back({std::string(title(d)), &bar.destinationButton(d), commands::show(d)});
    }
    // These two buttons send the same command with opposite values, so the test compares the
    // argument as well as the name.
    cases.push_back(
        {"conversation only", &bar.conversationOnlyButton(), {commands::kPreview, false}});
    cases.push_back({"conversation and preview",
                     &bar.conversationAndPreviewButton(),
                     {commands::kPreview, true}});
    cases.push_back(
        {"preview toggle", &bar.previewToggle(), commands::plain(commands::kTogglePreview)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.ran.clear();
        // Emitting the signal runs the button's click handling without pointer events.
        g_signal_emit_by_name(c.button->gobj(), "clicked");
        // Comparing the whole list also fails when a button sends its command twice or sends
        // another along with it.
        EXPECT_EQ(recorder.ran, std::vector<commands::Invocation>{c.expected});
    }

    // What the bar shows selected is the commands' state, whoever changed it.
    for (Destination shown : kAllDestinations) {
        SCOPED_TRACE(std::string(title(shown)));
        // The state is set on the recorder and no button is pressed, so the bar can only have
        // learned of it from the action.
        recorder.setState(commands::kDestination,
                          Glib::Variant<Glib::ustring>::create(std::string(title(shown))));
        for (Destination d : kAllDestinations) {
            // Looks at all the buttons, so the one selected before must also have lost the class.
            EXPECT_EQ(bar.destinationButton(d).has_css_class("qv-selected"), d == shown);
        }
    }
    for (const bool shows : {false, true}) {
        SCOPED_TRACE(shows ? "preview shown" : "preview hidden");
        // Two commands carry the same fact, so both are set to keep the buttons and the toggle in
        // agreement.
        recorder.setState(commands::kPreview, Glib::Variant<bool>::create(shows));
        recorder.setState(commands::kTogglePreview, Glib::Variant<bool>::create(shows));
        EXPECT_EQ(bar.conversationOnlyButton().has_css_class("qv-selected"), !shows);
        EXPECT_EQ(bar.conversationAndPreviewButton().has_css_class("qv-selected"), shows);
        EXPECT_EQ(bar.previewToggle().has_css_class("qv-selected"), shows);
        EXPECT_EQ(bar.previewToggle().get_tooltip_text(),
                  shows ? "Hide live preview" : "Show live preview");
    }
    // Passing null takes the group away again, so that "win" leads to the window's own actions
    // once the recorder is gone.
    gtk_widget_insert_action_group(GTK_WIDGET(root.gobj()), "win", nullptr);
}

TEST_F(ActionsTest, TheWindowsStatefulCommandsFollowTheController) {
    app->context()->settings()->setHasCompletedOnboarding(true);
    RootController& controller = window().rootView().controller();
    auto stateOf = [this](std::string_view name) {
        return window().get_action_state_variant(std::string(name));
    };
    for (Destination d : {Destination::History, Destination::Sites, Destination::Agent}) {
        controller.setDestination(d);
        // Variants are compared as printed text, in which a string keeps its quotes, so the
        // expected title is wrapped in a variant as well.
        EXPECT_EQ(stateOf(commands::kDestination).print(),
                  Glib::Variant<Glib::ustring>::create(std::string(title(d))).print());
    }
    for (const bool shows : {false, true}) {
        controller.setShowsPreview(shows);
        for (std::string_view name : {commands::kPreview, commands::kTogglePreview}) {
            EXPECT_EQ(stateOf(name).print(), shows ? "true" : "false") << name;
        }
    }
    // The toggle flips the state it shows; the switch sets the one it names.
    auto run = [this](std::string_view name, const Glib::VariantBase& argument = {}) {
        // Uses the full name with its group prefix. The result only tells that the action was
        // found, so the effect is checked on the controller afterwards.
        EXPECT_TRUE(
            window().activate_action(commands::detailedName(*commands::find(name)), argument))
            << name;
    };
    // The loop above ended with the preview shown, so one toggle must hide it. Setting false next
    // must leave it hidden, where a second toggle would have shown it again.
    run(commands::kTogglePreview);
    EXPECT_FALSE(controller.showsPreview());
    run(commands::kPreview, Glib::Variant<bool>::create(false));
    EXPECT_FALSE(controller.showsPreview());
    run(commands::kPreview, Glib::Variant<bool>::create(true));
    EXPECT_TRUE(controller.showsPreview());
    run(commands::kDestination, Glib::Variant<Glib::ustring>::create("History"));
    EXPECT_EQ(controller.shownDestination(), Destination::History);
    // Only a title exactly as written names a destination.
    run(commands::kDestination, Glib::Variant<Glib::ustring>::create("sites"));
    // The action exists, so run() succeeds for "sites" as well; that the destination is still
    // History shows that the text was not accepted.
    EXPECT_EQ(controller.shownDestination(), Destination::History);
}

}  // namespace
}  // namespace qv
