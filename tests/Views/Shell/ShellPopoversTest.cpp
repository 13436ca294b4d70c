/*
 * Checks the shell's popovers by opening them from a root view in a real window, or by building
 * one popover widget alone, then reading its rows and labels. The fixture holds the world of
 * settings, engine and updater beneath the view; a test changes that world, toggles a popover,
 * collects its rows from the widget tree and clicks them through the button signal. Results are
 * read back from the settings, the controller or the panel. State written before a popover opens
 * tests how it is built, state written while it is open tests how it follows. Fades, focus and
 * layout settle in the main loop, so those checks spin until they hold.
 */
#include "Views/Shell/ShellPopovers.h"

#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Actions.h"
#include "App/ScreenFactories.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Engine/EngineTestKit.h"
#include "Providers/ProviderRegistry.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Views/History/HistoryView.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Shell/CommandPaletteWindow.h"
#include "Views/Shell/PopoverLayer.h"
#include "Views/Shell/RootView.h"
#include "Views/Shell/RunCommand.h"
#include "Views/Shell/TopBar.h"

namespace qv {
namespace {

// Whether the keyboard focus of the widget's window is in the widget (the window need not be
// the active one).
bool holdsFocus(Gtk::Widget& widget) {
    // The root is null for a widget outside a window, and the cast is null for a root that is not
    // a window; both read as no focus.
    auto* root = dynamic_cast<Gtk::Window*>(widget.get_root());
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    // GTK entries give the focus to a text widget inside them, so a focused descendant counts as
    // well as the widget itself.
    return focus && (focus == &widget || focus->is_ancestor(widget));
}

using namespace std::chrono_literals;

// The rows of a popover, in order: title and whether it is enabled and selected.
struct RowState {
    std::string title;
    bool enabled;
    bool selected;
    // Equality over all three fields lets a test compare whole vectors, so a missing, extra or
    // misplaced row fails as well as a wrong flag.
    bool operator==(const RowState&) const = default;
};

// Walks the tree depth first in sibling order, so rows come out in the order the popover lays them
// out.
void collectRows(Gtk::Widget& widget, std::vector<PopoverRow*>& out) {
    if (auto* row = dynamic_cast<PopoverRow*>(&widget)) {
        out.push_back(row);
        // A row is a leaf for this walk: what it holds inside is not searched for further rows.
        return;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collectRows(*child, out);
    }
}

// The pointers are borrowed from the tree. Collect them again after a change that may rebuild the
// rows.
std::vector<PopoverRow*> rowsOf(Gtk::Widget& widget) {
    std::vector<PopoverRow*> rows;
    collectRows(widget, rows);
    return rows;
}

std::vector<RowState> statesOf(Gtk::Widget& widget) {
    std::vector<RowState> out;
    for (auto* row : rowsOf(widget)) {
        // The flag read here is the row's own sensitivity; an insensitive parent would not show in
        // it.
        out.push_back({row->title(), row->get_sensitive(), row->selected()});
    }
    return out;
}

// Matches a label's entire text, not a part of it, and does not ask whether the label is visible.
// A hidden label with the text therefore counts.
bool hasText(Gtk::Widget& widget, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        if (std::string(label->get_text()) == text) return true;
    }
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (hasText(*child, text)) return true;
    }
    return false;
}

// Returns the first row with exactly this title, or null. Tests that dereference the result at
// once rely on the row being there.
PopoverRow* rowTitled(Gtk::Widget& widget, const std::string& title) {
    for (auto* row : rowsOf(widget)) {
        if (row->title() == title) return row;
    }
    return nullptr;
}

// Emits the signal straight on the widget, so no pointer position or sensitivity is checked, and
// the handlers have run by the time this returns.
void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

SiteWorkspace site(std::string name, std::string repo) {
    SiteWorkspace s;
    s.name = std::move(name);
    // One owner for the test sites: a search for "octo/dess" can then find the site whose
    // repository is "dessert".
    s.gitOwner = "octo";
    s.gitRepo = std::move(repo);
    return s;
}

// A root view shown in a window of its own.
class ShellPopoverTest : public ::testing::Test {
protected:
    // Call it only while no window is held, since it overwrites the pointer; tests that loop check
    // for that first. The assertion at the end leaves this helper alone, not the test that called
    // it.
    void show(int width = 1400, int height = 900) {
        // A toplevel has no parent to own it, so the fixture deletes this one itself.
        window = new Gtk::Window();
        window->set_default_size(width, height);
        root = makeRootView(world.context());
        window->set_child(*root);
        // The main window's commands, as it carries them.
        auto commands = Gio::SimpleActionGroup::create();
        // Action names are looked up from a widget towards its window, so a group put on the
        // window also serves the rows of the popovers inside it.
        actions::installWindowActions(*commands, *root, {});
        window->insert_action_group("win", commands);
        // The application's, for the rows that name them.
        auto application = Gio::SimpleActionGroup::create();
        actions::installAppActions(*application, {});
        window->insert_action_group("app", application);
        window->present();
        // Focus and allocated sizes mean something only once the view is mapped, which takes turns
        // of the main loop.
        ASSERT_TRUE(test::spinUntil([&] { return root->get_mapped(); }));
    }
    // Runs before the fixture's members are destroyed, so the view goes while the world it reads
    // still exists. The window is null when a test never showed one or has already dropped it.
    void TearDown() override {
        if (window) {
            window->destroy();
            delete window;
        }
    }
    // Needs an open popover. Each kind has its own panel, so ask again after toggling to another
    // one.
    Gtk::Widget& panel() {
        EXPECT_NE(root->popoverLayer()->panel(), nullptr);
        return *root->popoverLayer()->panel();
    }
    // Replaces the stored list rather than extending it. Names count from 1 and repositories from
    // 0, so addSites(2) stores "Site 1" with "repo-0" and "Site 2" with "repo-1"; a count of 0
    // stores an empty list.
    void addSites(size_t count) {
        std::vector<SiteWorkspace> sites;
        for (size_t i = 0; i < count; ++i) {
            sites.push_back(site("Site " + std::to_string(i + 1), "repo-" + std::to_string(i)));
        }
        world.settings->setWorkspaces(sites);
    }

    // The test framework builds a new fixture for each test, so settings and engine state do not
    // carry over between them.
    test::ShellWorld world;
    Gtk::Window* window = nullptr;
    // Handed to the window as its child and not deleted here; it must not be used once the window
    // is gone.
    RootView* root = nullptr;
};

TEST_F(ShellPopoverTest, OnePopoverAtATimeTogglingReplacesOrCloses) {
    show();
    PopoverLayer& layer = *root->popoverLayer();
    EXPECT_FALSE(layer.get_visible());

    root->togglePopover(TopBarPopoverKind::Navigation);
    EXPECT_EQ(root->openPopover(), TopBarPopoverKind::Navigation);
    EXPECT_TRUE(layer.get_visible());
    EXPECT_TRUE(root->topBar()->destinationSelector().has_css_class("qv-selected"));

    // Goes straight from one kind to another with no close between them: the selected look has to
    // leave the first control as it reaches the second.
    root->togglePopover(TopBarPopoverKind::Overflow);
    EXPECT_EQ(root->openPopover(), TopBarPopoverKind::Overflow);
    EXPECT_FALSE(root->topBar()->destinationSelector().has_css_class("qv-selected"));
    EXPECT_TRUE(root->topBar()->overflowButton().has_css_class("qv-selected"));

    root->togglePopover(TopBarPopoverKind::Overflow);
    // The open kind is cleared at once, while the layer is still visible for its fade. The two are
    // therefore checked separately.
    EXPECT_EQ(root->openPopover(), std::nullopt);
    // Closed popovers leave the tree: the layer hides once its fade is over.
    EXPECT_TRUE(test::spinUntil([&] { return !layer.get_visible(); }, 10s));
    // A layer that could still be targeted would take the clicks meant for the screen beneath it.
    EXPECT_FALSE(layer.get_can_target());
    // Focus goes back to the control that opened the popover, so keyboard use continues from
    // there.
    EXPECT_TRUE(holdsFocus(root->topBar()->overflowButton()));

    // A click outside asks the layer to close.
    root->togglePopover(TopBarPopoverKind::Status);
    // Stands in for the click: the signal is emitted directly, without a pointer event.
    layer.signalDismiss().emit();
    EXPECT_EQ(root->openPopover(), std::nullopt);
    EXPECT_TRUE(test::spinUntil([&] { return holdsFocus(root->topBar()->statusControl()); }, 10s));
}

TEST_F(ShellPopoverTest, TheNavigationPopoverListsDestinationsAndOnlyAnotherOneNavigates) {
    show();
    root->controller().setDestination(Destination::Sites);
    root->togglePopover(TopBarPopoverKind::Navigation);
    EXPECT_EQ(statesOf(panel()), (std::vector<RowState>{{"Command Center", true, false},
                                                        {"Sites", true, true},
                                                        {"Agent", true, false},
                                                        {"Preview", true, false},
                                                        {"History", true, false}}));
    // Kept only to compare identity. The same pointer afterwards shows that choosing the current
    // destination did not build a new screen.
    Gtk::Widget* screen = root->screen();
    click(*rowTitled(panel(), "Sites"));
    EXPECT_EQ(root->openPopover(), std::nullopt);
    EXPECT_EQ(root->screen(), screen);

    root->togglePopover(TopBarPopoverKind::Navigation);
    click(*rowTitled(panel(), "History"));
    EXPECT_EQ(root->openPopover(), std::nullopt);
    EXPECT_EQ(root->controller().shownDestination(), Destination::History);
}

TEST_F(ShellPopoverTest, OverflowRowsFollowTheDestinationWidthSiteAndUpdater) {
    struct Case {
        const char* what;
        bool agent;
        int width;
        bool site;
        // The full expected list in order, so a row that should be absent in a case is checked
        // too.
        std::vector<RowState> rows;
    };
    // The two flags are enabled and selected. These five rows read the same in the three cases;
    // the debug row is enabled only with a site, and the preview row comes only with the agent in
    // a narrow window.
    const RowState saved{"Saved chats", true, false};
    const RowState palette{"Command Palette\u2026", true, false};
    const RowState add{"Add Website\u2026", true, false};
    const RowState check{"Check for Updates\u2026", true, false};
    const RowState settings{"Settings\u2026", true, false};
    const Case cases[] = {
        {"wide, no site",
         false,
         1300,
         false,
         {saved, palette, {"Debug Current Site\u2026", false, false}, add, check, settings}},
        {"agent, narrow, site",
         true,
         900,
         true,
         {{"Hide live preview", true, true},
          saved,
          palette,
          {"Debug Current Site\u2026", true, false},
          add,
          check,
          settings}},
        {"agent, wide",
         true,
         1300,
         true,
         {saved, palette, {"Debug Current Site\u2026", true, false}, add, check, settings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the window is built, so the view starts out with the right active site or
        // none.
        world.settings->setWorkspaces(c.site ? std::vector<SiteWorkspace>{site("A", "a")}
                                             : std::vector<SiteWorkspace>{});
        // The end of the loop clears the pointer, so each case gets a window of its own at its own
        // width.
        if (!window) show(c.width);
        window->set_default_size(c.width, 900);
        root->controller().setDestination(c.agent ? Destination::Agent : Destination::Sites);
        // A loaded machine may take a while to allocate the new size.
        ASSERT_TRUE(test::spinUntil(
            [&] {
                // Compares with the layout for the width the root really got, not the one asked
                // for, as the window system may grant another size.
                return root->topBar()->layout() ==
                       TopBarLayout::forWidth(root->get_width(), c.agent);
            },
            10s));
        root->togglePopover(TopBarPopoverKind::Overflow);
        EXPECT_EQ(statesOf(panel()), c.rows) << "root width " << root->get_width();
        root->closePopover();
        window->destroy();
        delete window;
        // Cleared so that the next case shows a new window and TearDown does not delete this one
        // again.
        window = nullptr;
    }
}

TEST_F(ShellPopoverTest, ThePreviewRowFlipsThePreviewAndAddWebsiteGoesToSites) {
    show(900);
    root->controller().setDestination(Destination::Agent);
    // The preview row stands in for the bar's own view controls. Opening the popover before the
    // bar has dropped them could give a list without the row.
    ASSERT_TRUE(test::spinUntil(
        [&] { return root->topBar()->layout().viewControls == TopBarLayout::ViewControls::None; },
        10s));
    root->togglePopover(TopBarPopoverKind::Overflow);
    click(*rowTitled(panel(), "Hide live preview"));
    EXPECT_FALSE(root->showsPreview());
    // The flip is written to the preferences as well as to the view.
    EXPECT_EQ(world.preferences->boolean("workspace.previewVisible"), false);
    // This opens the popover only because the row's click closed it; had it stayed open, the same
    // call would close it.
    root->togglePopover(TopBarPopoverKind::Overflow);
    EXPECT_NE(rowTitled(panel(), "Show live preview"), nullptr);

    int posted = 0;
    // Listens beside whatever screen is shown, and so counts the requests that are posted through
    // the hook.
    auto sitesScreen = root->controller().hooks().onAddSiteRequested([&] { ++posted; });
    click(*rowTitled(panel(), "Add Website\u2026"));
    EXPECT_EQ(root->controller().shownDestination(), Destination::Sites);
    EXPECT_EQ(posted, 0);  // the new sites screen took the request while it was built
    root->togglePopover(TopBarPopoverKind::Overflow);
    click(*rowTitled(panel(), "Add Website\u2026"));
    EXPECT_EQ(posted, 1);  // already on Sites: the screen there gets it
    // The handler refers to a local counter, and the view lives on until TearDown, so the
    // connection must end before the counter does.
    sitesScreen.disconnect();
}

TEST_F(ShellPopoverTest, TheUpdateRowReadsTheUpdaterState) {
    OverflowState state;
    // With neither a version nor a check under way the row offers a check. The steps below show
    // the precedence: a known version changes the title, and a running check wins over the
    // version.
    EXPECT_EQ(state.updateTitle(), "Check for Updates\u2026");
    state.availableVersion = "2.0.0";
    EXPECT_EQ(state.updateTitle(), "Update 2.0.0\u2026");
    state.checking = true;
    EXPECT_EQ(state.updateTitle(), "Checking for Updates\u2026");
    // Left without callbacks, as the rows are only read here and not clicked.
    PopoverActions actions;
    Gtk::Box* menu = shell_popovers::overflow(state, actions);
    auto rows = rowsOf(*menu);
    ASSERT_FALSE(rows.empty());
    EXPECT_FALSE(rowTitled(*menu, "Checking for Updates\u2026")->get_sensitive());
    state.checking = false;
    // Installing keeps the version in the title and only disables the row, unlike checking, which
    // changes the title too.
    state.installing = true;
    Gtk::Box* installing = shell_popovers::overflow(state, actions);
    EXPECT_FALSE(rowTitled(*installing, "Update 2.0.0\u2026")->get_sensitive());
    // Unparented managed widgets are the test's to drop.
    g_object_ref_sink(menu->gobj());
    // Sinking turned the floating reference into an owned one without adding another, so this
    // gives up the widget.
    g_object_unref(menu->gobj());
    g_object_ref_sink(installing->gobj());
    g_object_unref(installing->gobj());
}

TEST_F(ShellPopoverTest, TheProjectPopoverSearchesOnlyBeyondEightSites) {
    struct Case {
        size_t sites;
        bool search;
    };
    // Eight and nine sites are the two sides of the limit; zero also checks the line shown in
    // place of rows.
    for (const Case& c :
         {Case{0, false}, Case{3, false}, Case{8, false}, Case{9, true}, Case{12, true}}) {
        SCOPED_TRACE(c.sites);
        addSites(c.sites);
        // One window serves all five cases here, so from the second one on the list changes
        // beneath a living view.
        if (!window) show();
        root->togglePopover(TopBarPopoverKind::Project);
        // The cast gives null for a panel of another kind, and the assertion below then stops the
        // test before it is used.
        auto* popover = dynamic_cast<ProjectPopover*>(&panel());
        ASSERT_NE(popover, nullptr);
        EXPECT_EQ(popover->searchEntry() != nullptr, c.search);
        EXPECT_EQ(hasText(*popover, "No projects connected yet"), c.sites == 0);
        EXPECT_EQ(popover->rowTitles().size(), c.sites);
        if (c.search) {
            EXPECT_TRUE(test::spinUntil([&] { return holdsFocus(*popover->searchEntry()); }, 10s));
        }
        // Needed before the next case: toggling the same kind while it is open would close it.
        root->closePopover();
    }
}

TEST_F(ShellPopoverTest, ProjectRowsFilterAndChoosingOneChangesOnlyTheActiveSite) {
    std::vector<SiteWorkspace> sites;
    // Eight sites here and one more below make nine, enough for the search field. Names count from
    // 0 in this test, so sites[1] is "Site 1".
    for (int i = 0; i < 8; ++i)
        sites.push_back(site("Site " + std::to_string(i), "r" + std::to_string(i)));
    sites.push_back(site("Crème Brûlée", "dessert"));
    world.settings->setWorkspaces(sites);
    world.settings->setActiveWorkspaceID(sites[1].id);
    show();
    root->controller().setDestination(Destination::History);
    root->togglePopover(TopBarPopoverKind::Project);
    auto* popover = dynamic_cast<ProjectPopover*>(&panel());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(rowTitled(*popover, "Site 1")->selected());
    // Surrounding spaces are dropped and case is ignored beyond ASCII too: "  BRÛL " finds "Brûl"
    // in "Crème Brûlée".
    popover->setSearch("  BRÛL ");
    EXPECT_EQ(popover->rowTitles(), std::vector<std::string>{"Crème Brûlée"});
    popover->setSearch("zzz");
    EXPECT_TRUE(popover->rowTitles().empty());
    EXPECT_TRUE(hasText(*popover, "No matching project"));
    // Neither part is in the site's name; the match comes from its owner and repository,
    // "octo/dessert".
    popover->setSearch("octo/dess");
    click(*rowTitled(*popover, "Crème Brûlée"));
    EXPECT_EQ(root->openPopover(), std::nullopt);
    EXPECT_EQ(world.settings->activeWorkspaceID(), sites[8].id);
    // Choosing a project switches the active site but leaves the user on the screen they were on.
    EXPECT_EQ(root->controller().shownDestination(), Destination::History);
}

// A name stored before names were bounded where they are typed, or brought in by sync, shows
// cut in the shell's lists and controls; choosing the site still works, and it stays whole.
TEST_F(ShellPopoverTest, ALongStoredNameShowsCutAcrossTheShellAndStillSwitches) {
    const std::vector<SiteWorkspace> sites = {
        site("Huge " + std::string(1 << 20, 'n') + " far end", "huge"), site("Amy", "amy")};
    const std::string& huge = sites[0].name;
    // The expected text comes from the shared rule, so the test does not fix the length of the
    // cut.
    const std::string cut = site_card_rules::shownName(huge);
    world.settings->setWorkspaces(sites);
    world.settings->setActiveWorkspaceID(sites[1].id);
    show();
    ProjectControl& control = root->topBar()->projectControl();
    EXPECT_EQ(control.nameText(), "Amy");

    // The top bar's list.
    root->togglePopover(TopBarPopoverKind::Project);
    auto* popover = dynamic_cast<ProjectPopover*>(&panel());
    ASSERT_NE(popover, nullptr);
    // Rows keep the stored order; sorted by name, "Amy" would come first.
    EXPECT_EQ(popover->rowTitles(), (std::vector<std::string>{cut, "Amy"}));
    click(*rowTitled(*popover, cut));
    EXPECT_EQ(world.settings->activeWorkspaceID(), sites[0].id);
    EXPECT_TRUE(test::spinUntil([&] { return control.nameText() == cut; }));

    // The palette's row; its search reads past the cut.
    world.settings->setActiveWorkspaceID(sites[1].id);
    runCommand(*root, {commands::kCommandPalette});
    CommandPaletteWindow* palette = root->palette();
    ASSERT_NE(palette, nullptr);
    palette->searchEntry().set_text("far end");
    ASSERT_NE(palette->model().current(), nullptr);
    // The row was found by words its title does not show, so search and title use different forms
    // of the name.
    EXPECT_EQ(palette->model().current()->title, "Switch to " + cut);
    palette->runCursor();
    // The view's palette pointer turns null once the window has closed; the local pointer must not
    // be used after that.
    EXPECT_TRUE(test::spinUntil([&] { return root->palette() == nullptr; }, 10s));
    EXPECT_EQ(world.settings->activeWorkspaceID(), sites[0].id);

    // History's site choice.
    root->controller().setDestination(Destination::History);
    ASSERT_TRUE(test::spinUntil([&] { return dynamic_cast<HistoryView*>(root->screen()); }));
    auto* history = dynamic_cast<HistoryView*>(root->screen());
    const auto& choices = history->siteMenu().choices();
    // Two sites and one entry before them, which is why the first site is at index 1.
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1], (ChoiceMenuButton::Choice{sites[0].id.str(), cut}));
    // The choice is made by id, so it does not depend on the cut label being unique.
    history->siteMenu().choose(sites[0].id.str());
    EXPECT_TRUE(test::spinUntil([&] { return history->siteMenu().shownLabel() == cut; }));

    ASSERT_EQ(world.settings->workspaces().size(), 2u);
    // Cutting is for display only: three switches later the stored name still has its full length.
    EXPECT_EQ(world.settings->workspaces().front().name, huge);
}

TEST_F(ShellPopoverTest, TheStatusPopoverListsTheLatestOperationsAndLeadsToReview) {
    show();
    std::vector<ToolEvent> events;
    // Ten events against a list that shows the latest six: pages 9 down to 4 appear and page 3 is
    // the first left out.
    for (int i = 0; i < 10; ++i) {
        ToolEvent event;
        event.name = "read_file";
        event.summary = "Read page-" + std::to_string(i) + ".html";
        event.status = i == 9 ? ToolEvent::Status::Running : ToolEvent::Status::Success;
        events.push_back(event);
    }
    AgentEngineTestPeer::setLiveToolEvents(*world.engine, events);
    AgentEngineTestPeer::setPendingChanges(*world.engine, std::vector<PendingChange>(2));
    root->togglePopover(TopBarPopoverKind::Status);
    Gtk::Widget& popover = panel();
    EXPECT_TRUE(hasText(popover, "Reviewing"));
    EXPECT_TRUE(hasText(popover, "Read page-9.html"));
    EXPECT_TRUE(hasText(popover, "Read page-4.html"));
    EXPECT_FALSE(hasText(popover, "Read page-3.html"));
    EXPECT_NE(rowTitled(popover, "Review 2 staged changes"), nullptr);

    // It follows the engine while open.
    AgentEngineTestPeer::setPendingChanges(*world.engine, std::vector<PendingChange>(1));
    // Looked up without spinning: the open popover has already changed its row, to the singular
    // form, when the setter returns.
    ASSERT_NE(rowTitled(popover, "Review 1 staged change"), nullptr);
    click(*rowTitled(popover, "Review 1 staged change"));
    EXPECT_EQ(root->openPopover(), std::nullopt);
    EXPECT_EQ(root->controller().shownDestination(), Destination::Agent);
}

TEST_F(ShellPopoverTest, TheStatusPopoverShowsOnlyTheLeadOfALongToolSummary) {
    ToolEvent event;
    event.name = "read_file";
    // One mebibyte in a single summary, to show that the label receives only a part of it.
    event.summary = std::string(1024 * 1024, 'x');
    AgentEngineTestPeer::setLiveToolEvents(*world.engine, {event});
    // Built alone, with no window or layer, since only its labels are read.
    StatusPopover popover(std::make_shared<RootController>(world.root()), 160, {});
    bool sawSummary = false;
    for (Gtk::Label* label : test::descendants<Gtk::Label>(popover)) {
        if (!label->has_css_class("qv-status-summary")) continue;
        sawSummary = true;
        // The limit is in bytes, not characters, because it bounds the text handed to the label.
        EXPECT_LE(label->get_text().bytes(), 1024u);
    }
    // Without this the test would also pass if no label carried the class and the loop compared
    // nothing.
    EXPECT_TRUE(sawSummary);
}

TEST_F(ShellPopoverTest, TheStatusPopoverSaysWhenThereIsNothingToShow) {
    struct Case {
        AgentState state;
        const char* line;
    };
    // Neither case has tool events, so the engine's state alone decides which line appears.
    for (const Case& c : {Case{AgentState::Done, "No operation running."},
                          Case{AgentState::Failed, "No operation details yet."}}) {
        SCOPED_TRACE(c.line);
        AgentEngineTestPeer::setState(*world.engine, c.state);
        StatusPopover popover(std::make_shared<RootController>(world.root()), 160, {});
        EXPECT_TRUE(hasText(popover, c.line));
    }
}

TEST_F(ShellPopoverTest, TheModelPopoverOffersPairedProvidersAndTheCurrentModels) {
    world.settings->setProviderID("anthropic");
    {
        // Each popover lives in a block of its own and is gone before the settings change for the
        // next one, so these checks are about building, not following.
        ModelPopover popover(std::make_shared<RootController>(world.root()), 456, {});
        EXPECT_TRUE(hasText(popover, "No providers paired yet"));
        EXPECT_TRUE(hasText(popover, "Model"));
        auto rows = statesOf(popover);
        ASSERT_FALSE(rows.empty());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the default model's own name is left open.
        EXPECT_EQ(rows.front().title.rfind("Default (", 0), 0u);
        EXPECT_TRUE(rows.front().selected);
    }
    // The model in use always has its row: a custom endpoint's typed model is its default, and
    // a model chosen elsewhere that the provider does not list gets a row of its own.
    world.settings->setProviderID("custom");
    world.settings->setCustomModel("qwen_coder");
    {
        ModelPopover popover(std::make_shared<RootController>(world.root()), 456, {});
        auto rows = statesOf(popover);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().title, "Default (qwen_coder)");
        EXPECT_TRUE(rows.front().selected);
    }
    world.settings->setProviderID("anthropic");
    world.settings->setModel("claude-tuned");
    {
        ModelPopover popover(std::make_shared<RootController>(world.root()), 456, {});
        auto rows = statesOf(popover);
        ASSERT_FALSE(rows.empty());
        EXPECT_FALSE(rows.front().selected);
        // The unlisted model's row comes after those the provider lists.
        EXPECT_EQ(rows.back().title, "claude-tuned");
        EXPECT_TRUE(rows.back().selected);
        // Adding a row must not leave a second one marked, neither the default nor a listed model.
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.selected; }),
                  1);
    }
    world.settings->setModel("");
    world.settings->assignPairedProviderIDs({"anthropic", "gemini"});
    // An id the registry does not know has no models to offer, so the model section is left out
    // while the paired providers can still be chosen.
    world.settings->setProviderID("nobody-knows");
    {
        int closed = 0;
        PopoverActions actions;
        actions.close = [&] { ++closed; };
        ModelPopover popover(std::make_shared<RootController>(world.root()), 456, actions);
        EXPECT_FALSE(hasText(popover, "Model"));
        click(*rowTitled(popover, provider_registry::info("gemini")->displayName));
        EXPECT_EQ(world.settings->providerID(), "gemini");
        // The popover does not close itself; it asks through the callback, once for the choice.
        EXPECT_EQ(closed, 1);
    }
}

// Open popovers follow their state: readiness dots and the active site, the chosen model,
// and the updater's row.
TEST_F(ShellPopoverTest, OpenPopoversFollowTheirState) {
    // Searches the row's widgets with a stack and judges the first one carrying the dot class. A
    // row without a dot reads false for any color.
    auto dotReads = [](PopoverRow& row, const char* colorClass) {
        std::vector<Gtk::Widget*> pending{&row};
        while (!pending.empty()) {
            Gtk::Widget* w = pending.back();
            pending.pop_back();
            if (w->has_css_class("qv-dot")) return w->has_css_class(colorClass);
            for (auto* c = w->get_first_child(); c; c = c->get_next_sibling()) pending.push_back(c);
        }
        return false;
    };
    addSites(2);
    // A copy, so the ids stay usable after the stored list is replaced further down.
    const auto sites = world.settings->workspaces();
    show();

    root->togglePopover(TopBarPopoverKind::Project);
    auto* project = dynamic_cast<ProjectPopover*>(&panel());
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->rows().size(), 2u);
    EXPECT_TRUE(dotReads(*project->rows()[0], "warning"));
    world.settings->assignReadyWorkspaceIDs({sites[0].id});
    // The rows are fetched anew on each turn, since the popover may rebuild them; the size is
    // checked first so that indexing stays in range.
    ASSERT_TRUE(test::spinUntil(
        [&] { return project->rows().size() == 2 && dotReads(*project->rows()[0], "success"); }));
    EXPECT_TRUE(dotReads(*project->rows()[1], "warning"));
    world.settings->setActiveWorkspaceID(sites[1].id);
    EXPECT_TRUE(test::spinUntil([&] { return project->rows()[1]->selected(); }));
    // Past eight sites the search field appears, keeping the popover open.
    addSites(9);
    ASSERT_TRUE(test::spinUntil([&] { return project->searchEntry() != nullptr; }));
    // The nine new sites replace the first two rather than joining them, hence nine rows and not
    // eleven.
    EXPECT_EQ(project->rowTitles().size(), 9u);
    EXPECT_EQ(root->openPopover(), TopBarPopoverKind::Project);
    root->closePopover();

    world.settings->setProviderID("anthropic");
    root->togglePopover(TopBarPopoverKind::Model);
    Gtk::Widget& model = panel();
    const auto info = provider_registry::info("anthropic");
    ASSERT_TRUE(info.has_value());
    ASSERT_FALSE(info->models.empty());
    // Rows show a label made from the model's id, so the lookup has to go through the same
    // function.
    const std::string chosen = ModelSelection::label(info->id, info->models.front());
    EXPECT_FALSE(rowTitled(model, chosen)->selected());
    world.settings->setModel(info->models.front());
    EXPECT_TRUE(test::spinUntil([&] {
        // The row may be missing or replaced while the list is rebuilt, so it is looked up on each
        // turn and checked for null.
        PopoverRow* row = rowTitled(model, chosen);
        return row && row->selected();
    }));
    root->closePopover();

    root->togglePopover(TopBarPopoverKind::Overflow);
    Gtk::Widget& overflow = panel();
    EXPECT_NE(rowTitled(overflow, "Check for Updates\u2026"), nullptr);
    test::FakeServer feed;
    feed.route("GET", "/feed.json", [](const test::FakeRequest&) {
        return test::FakeResponse::json(
            200, R"({"version":"9.0.0","url":"https://example.com/q.zip","notes":"","sha256":""})");
    });
    // Runs the main loop until the check has finished, so the updater holds the feed's version
    // before the row is read.
    test::runUntilDone(world.updater->check(feed.url("/feed.json"), true));
    EXPECT_EQ(root->openPopover(), TopBarPopoverKind::Overflow);
    // Read from the panel fetched before the check: the row changed inside the open popover, with
    // no reopening.
    EXPECT_NE(rowTitled(overflow, "Update 9.0.0\u2026"), nullptr);
}

}  // namespace
}  // namespace qv
