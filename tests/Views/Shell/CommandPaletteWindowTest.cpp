/*
 * Opens the command palette over a root view in a real window and checks its rows, its highlight,
 * its measurements and what its entries do. The fixture builds a world with two sites, the window,
 * the root view and the window's commands, and each test reaches the palette through open, which
 * runs the palette's own command. The root view's palette pointer tells whether one is open, so
 * tests wait for it to become null before they open the next. Work that follows the closing may
 * come a few turns of the main loop later, and the tests tell apart what has happened by then from
 * what they must still wait for.
 */
#include "Views/Shell/CommandPaletteWindow.h"

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>

#include <gtkmm/image.h>
#include <map>

#include <optional>
#include <string>
#include <vector>

#include "App/Actions.h"
#include "App/ScreenFactories.h"
#include "Controllers/Shell/Commands.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Support/RunUntilDone.h"
#include "Views/ScreenStage.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/RunCommand.h"

namespace qv {
namespace {

// Whether the keyboard focus of the widget's window is in the widget (the window need not be
// the active one).
bool holdsFocus(Gtk::Widget& widget) {
    auto* root = dynamic_cast<Gtk::Window*>(widget.get_root());
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    // An entry passes the focus on to the text widget inside it, so comparing with the widget
    // alone would miss a focused search entry.
    return focus && (focus == &widget || focus->is_ancestor(widget));
}

using namespace std::chrono_literals;

SiteWorkspace site(std::string name, std::string repo) {
    SiteWorkspace s;
    s.name = std::move(name);
    s.gitOwner = "octo";
    s.gitRepo = std::move(repo);
    return s;
}

// One window with a root view for each test. The world is a member and the window is torn down in
// the destructor's body, so the view's window goes while the world it was built from is still
// alive.
class CommandPaletteWindowTest : public ::testing::Test {
protected:
    CommandPaletteWindowTest() {
        world.settings->setWorkspaces({site("Harbor", "harbor"), site("Orchard", "orchard")});
        window = new Gtk::Window();
        window->set_default_size(1200, 800);
        root = makeRootView(world.context());
        window->set_child(*root);
        // The main window's commands, as it carries them.
        actions::installWindowActions(*commands, *root, {});
        // Under the prefix "win" a widget anywhere inside the window can reach these by name, as
        // in "win.destination".
        window->insert_action_group("win", commands);
        window->present();
        // The result is not asserted, as gtest's ASSERT macros cannot be used in a constructor.
        test::spinUntil([&] { return root->get_mapped(); });
    }
    ~CommandPaletteWindowTest() override {
        // Destroying makes GTK let go of the toplevel; the C++ object came from new, so it still
        // has to be deleted afterwards.
        window->destroy();
        delete window;
    }
    // There is no wait here: the palette must exist by the time the command returns, since the
    // pointer is dereferenced at once. With a palette already open this gives back the same one,
    // query and all.
    CommandPaletteWindow& open() {
        runCommand(*root, {commands::kCommandPalette});
        EXPECT_NE(root->palette(), nullptr);
        return *root->palette();
    }
    // Runs the row whose entry has this id, as Return on the highlighted row would.
    void runEntry(const std::string& id) {
        CommandPaletteWindow& palette = open();
        const auto& actions = palette.model().actions();
        for (const auto& action : actions) {
            if (action.id == id) {
                palette.run(action);
                // Leaves the loop straight after the run, because running an entry closes the
                // palette and the list being walked belongs to its model.
                break;
            }
        }
        // An id that matches no entry runs nothing, so the palette stays open and this fails after
        // ten seconds.
        EXPECT_TRUE(test::spinUntil([&] { return root->palette() == nullptr; }, 10s));
    }

    test::ShellWorld world;
    Gtk::Window* window;
    RootView* root;
    // Shares its name with the commands namespace. A name before :: is looked up only among
    // namespaces and types, so commands::kCommandPalette still means the namespace, even inside
    // the fixture.
    Glib::RefPtr<Gio::SimpleActionGroup> commands = Gio::SimpleActionGroup::create();
};

TEST_F(CommandPaletteWindowTest, OpensModalWithTheQueryEmptyAndTheFirstRowHighlighted) {
    CommandPaletteWindow& palette = open();
    EXPECT_EQ(palette.get_title(), "Command Palette");
    EXPECT_TRUE(palette.get_modal());
    EXPECT_EQ(palette.get_transient_for(), window);
    EXPECT_EQ(palette.searchEntry().get_text(), "");
    EXPECT_TRUE(palette.row(0).has_css_class("qv-selected"));
    // The focus may arrive only after the loop has run, unlike the highlight, which is checked at
    // once.
    EXPECT_TRUE(test::spinUntil([&] { return holdsFocus(palette.searchEntry()); }, 10s));
    // A second request brings the same palette forward.
    runCommand(*root, {commands::kCommandPalette});
    EXPECT_EQ(root->palette(), &palette);
}

// The keys come from the command table, in the desktop's wording; an entry whose command has no
// key shows none.
TEST_F(CommandPaletteWindowTest, EachRowShowsTheKeysOfItsCommand) {
    CommandPaletteWindow& palette = open();
    const auto& actions = palette.model().actions();
    std::map<std::string, std::string> shown;
    for (size_t i = 0; i < actions.size(); ++i) {
        // Rows without a key label are left out of the map, so the comparison below also fails if
        // any other entry shows a key.
        if (Gtk::Label* keys = palette.keys(i)) shown[actions[i].id] = keys->get_text();
    }
    const std::map<std::string, std::string> expected = {
        {"settings", "Ctrl+,"},
        {"vscode", "Shift+Ctrl+V"},
        {"debug", "Shift+Ctrl+D"},
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(CommandPaletteWindowTest, TypingOnlyShowsAndHidesTheRowsBuiltAtOpening) {
    CommandPaletteWindow& palette = open();
    Gtk::Button* first = &palette.row(0);
    palette.searchEntry().set_text("hist");
    // The same address after filtering shows that the row was kept, not rebuilt. Rows are numbered
    // over all entries, not just those that match, so row 0 can still be asked for while it is
    // hidden.
    EXPECT_EQ(&palette.row(0), first);
    EXPECT_FALSE(palette.row(0).get_visible());
    EXPECT_EQ(palette.model().visible().size(), 1u);
    EXPECT_EQ(palette.listHeight(), 62);
    EXPECT_FALSE(palette.noMatches().get_visible());

    palette.searchEntry().set_text("no such thing");
    EXPECT_TRUE(palette.noMatches().get_visible());
    // With no rows 16 is left, and the single match above gave 62, so that row accounts for 46.
    EXPECT_EQ(palette.listHeight(), 16);
    palette.runCursor();  // nothing to run
    EXPECT_EQ(root->palette(), &palette);

    palette.searchEntry().set_text("");
    EXPECT_EQ(palette.listHeight(), 360);
    palette.model().move(-1);
    EXPECT_EQ(palette.model().current()->id, "vscode");
}

TEST_F(CommandPaletteWindowTest, AfterEveryQueryChangeOnlyTheCursorRowIsHighlighted) {
    // The queries of a case are typed one after another into the same palette, so each starts from
    // the highlight the one before it left.
    struct Case {
        const char* name;
        std::vector<std::string> queries;
    };
    const std::vector<Case> cases = {
        {"type then delete at once", {"orch", ""}},
        {"type and delete a letter at a time", {"o", "or", "orc", "orch", "orc", "or", "o", ""}},
        {"one match, then another", {"hist", "orch", "harb", ""}},
        {"nothing matches, then cleared", {"orch", "no such thing", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandPaletteWindow& palette = open();
        const std::size_t count = palette.model().actions().size();
        for (const std::string& query : c.queries) {
            SCOPED_TRACE("query \"" + query + "\"");
            // The loop is not run before the checks below, so rows and highlight have to follow
            // the text at once.
            palette.searchEntry().set_text(query);
            const auto& visible = palette.model().visible();
            // The cursor is a position among the visible entries, and visible holds row numbers:
            // with rows 3 and 5 visible and the cursor at 1, the highlighted row must be 5. When
            // nothing matches, SIZE_MAX stands for no row, as no index in the loop reaches it.
            const std::size_t cursorRow =
                visible.empty() ? SIZE_MAX : visible.at(palette.model().cursor());
            std::size_t highlighted = 0;
            for (std::size_t i = 0; i < count; ++i) {
                Gtk::Button& row = palette.row(i);
                const bool selected = row.has_css_class("qv-selected");
                // The return mark belongs to the highlight and goes with it.
                for (Gtk::Image* image : test::descendants<Gtk::Image>(row)) {
                    if (image->has_css_class("qv-palette-return")) {
                        EXPECT_EQ(image->get_visible(), selected)
                            << palette.model().actions()[i].id;
                    }
                }
                if (!selected) continue;
                ++highlighted;
                EXPECT_EQ(i, cursorRow) << palette.model().actions()[i].id;
            }
            // Counting catches a highlight left behind on a row that a query has hidden, since the
            // loop goes over hidden rows too.
            EXPECT_EQ(highlighted, visible.empty() ? 0u : 1u);
        }
        palette.close();
        // Without this wait the next case could be handed this same palette instead of a fresh
        // one.
        ASSERT_TRUE(test::spinUntil([&] { return root->palette() == nullptr; }, 10s));
    }
}

TEST_F(CommandPaletteWindowTest, EveryEntryIsACommandOfTheRootViewThatAnythingCanRun) {
    CommandPaletteWindow& palette = open();
    for (const auto& action : palette.model().actions()) {
        const auto* spec = commands::find(action.command.name);
        ASSERT_NE(spec, nullptr) << action.id;
        // Only entries of window scope are looked up in the group, which holds the window's
        // commands; for the others, being in the command table is enough.
        if (spec->scope == commands::Scope::Window) {
            EXPECT_TRUE(this->commands->has_action(std::string(spec->name))) << action.id;
        }
    }
    palette.close();
    ASSERT_TRUE(test::spinUntil([&] { return root->palette() == nullptr; }, 10s));
    // Run by name from inside the window, a command does what its entry does.
    EXPECT_TRUE(
        gtk_widget_activate_action(GTK_WIDGET(root->gobj()), "win.destination", "s", "History"));
    EXPECT_EQ(root->controller().shownDestination(), Destination::History);
}

TEST_F(CommandPaletteWindowTest, EntriesRunTheirWorkAndClose) {
    runEntry("go-History");
    EXPECT_EQ(root->controller().shownDestination(), Destination::History);

    // Switching the site changes the active site only.
    runEntry("site-" + world.settings->workspaces()[1].id.str());
    EXPECT_EQ(world.settings->activeWorkspaceID(), world.settings->workspaces()[1].id);
    // Still History from the first entry, which shows that switching the site leaves the
    // destination alone.
    EXPECT_EQ(root->controller().shownDestination(), Destination::History);

    runEntry("preview");
    EXPECT_EQ(root->controller().shownDestination(), Destination::Preview);

    runEntry("new-chat");
    EXPECT_EQ(root->controller().shownDestination(), Destination::Agent);

    int vscode = 0;
    // The lookup gives back the general action type, which has no activate signal to connect to,
    // hence the cast.
    auto openInVSCode = std::dynamic_pointer_cast<Gio::SimpleAction>(
        commands->lookup_action(std::string(commands::kOpenInVSCode)));
    ASSERT_TRUE(openInVSCode);
    openInVSCode->signal_activate().connect([&](const Glib::VariantBase&) { ++vscode; });
    runEntry("vscode");
    EXPECT_EQ(vscode, 1);
}

TEST_F(CommandPaletteWindowTest, IconTilesAreSquareAndEveryTitleStartsInOnePlace) {
    installAppStyles();
    CommandPaletteWindow& palette = open();
    const std::size_t count = palette.model().actions().size();
    ASSERT_GT(count, 8u);
    Gtk::Button& first = palette.row(0);
    // Widths are 0 until the first layout, so measuring earlier would compare nothing but zeros.
    ASSERT_TRUE(test::spinUntil([&] { return first.get_mapped() && first.get_width() > 0; }));
    std::optional<double> titleX;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(palette.model().actions()[i].id);
        Gtk::Button& row = palette.row(i);
        Gtk::Widget* tile = nullptr;
        for (Gtk::Box* box : test::descendants<Gtk::Box>(row)) {
            if (box->has_css_class("qv-palette-tile")) tile = box;
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->get_width(), 30);
        EXPECT_EQ(tile->get_height(), 30);
        // The title is the row's first label: 8 of padding, the tile and 12 of spacing in.
        Gtk::Label* title = test::descendants<Gtk::Label>(row).at(0);
        EXPECT_EQ(title->get_text().raw(), palette.model().actions()[i].title);
        const double x = test::boundsIn(*title, palette).origin.x;
        // The first row sets the position that the title of each later row has to match exactly.
        if (!titleX) titleX = x;
        EXPECT_EQ(x, *titleX);
        // Measured from the row's own left edge: 8 + 30 + 12 = 50, so a row that starts at 16 has
        // its title at 66.
        EXPECT_EQ(x - test::boundsIn(row, palette).origin.x, 8 + 30 + 12);
    }
}

TEST_F(CommandPaletteWindowTest, OpenSettingsClosesThePaletteAndThenOpensTheSettings) {
    int opened = 0;
    bool paletteGone = false;
    auto app = Gio::SimpleActionGroup::create();
    app->add_action("preferences", [&] {
        ++opened;
        // Recorded while the action runs, because afterwards the palette would be gone whichever
        // of the two came first.
        paletteGone = root->palette() == nullptr;
    });
    window->insert_action_group("app", app);
    // Closing destroys the palette; what opens the settings must not come from it afterwards.
    runEntry("settings");
    // No further wait: the action must have run, exactly once, by the time runEntry sees that the
    // palette has gone.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(paletteGone);
}

TEST_F(CommandPaletteWindowTest, DebugOpensTheSheetAfterThePaletteHasGone) {
    runEntry("debug");
    // runEntry returns as soon as the palette has gone, and at that moment the sheet must not be
    // there yet; it opens on a later turn of the loop.
    EXPECT_EQ(root->sheet(RootView::SheetKind::DebugBrief), nullptr);
    EXPECT_TRUE(test::spinUntil(
        [&] { return root->sheet(RootView::SheetKind::DebugBrief) != nullptr; }, 10s));
}

TEST_F(CommandPaletteWindowTest, AddWebsiteShowsSitesAtOnceAndThenAsksForTheSheet) {
    int posted = 0;
    auto sitesScreen = root->controller().hooks().onAddSiteRequested([&] { ++posted; });
    runEntry("add");
    // From elsewhere the new sites screen takes the request while it is built.
    EXPECT_EQ(root->controller().shownDestination(), Destination::Sites);
    // The hook stays silent here, so a request made from another destination is not posted as well
    // as being taken by the new screen.
    EXPECT_EQ(posted, 0);
    // On Sites the screen that shows is asked a moment later.
    runEntry("add");
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(test::spinUntil([&] { return posted == 1; }, 10s));
    // The handler refers to a local counter, while the controller lives on until the fixture is
    // torn down, so the connection has to end with the test.
    sitesScreen.disconnect();
}

}  // namespace
}  // namespace qv
