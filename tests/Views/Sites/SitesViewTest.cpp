/*
 * Runs a SitesView in a window against a test world and checks that stored sites, cards, sheets
 * and navigation agree. Shown builds the screen, waits for its first layout and records where the
 * screen navigates. The tests then act through buttons, menu items, the search field or the store
 * itself, and read back the visible sites, the bound cards or the settings. Changes to the data
 * are checked at once, while anything that depends on layout is waited for, because it comes on a
 * later turn of the main loop.
 */
#include "Views/Sites/SitesView.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "Controllers/Shell/ShellTestKit.h"
#include "Controllers/Sites/SiteCardRules.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Sites/AddSiteSheet.h"
#include "Views/Sites/DeploymentSheet.h"
#include "Views/Sites/MemorySheet.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace ops = settings_store_operations;

// Without a repo the name is used for it. The owner is "ana" for every site, which the search for
// "ana/" relies on.
SiteWorkspace site(std::string name, TechStack stack = TechStack::Hugo, std::string repo = "") {
    SiteWorkspace s;
    s.name = name;
    s.gitOwner = "ana";
    s.gitRepo = repo.empty() ? name : repo;
    s.techStack = stack;
    return s;
}

// Emits the signal directly instead of sending a pointer event, so it doesn't matter where the
// button lies or whether it is scrolled into view.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

std::vector<std::string> names(const std::vector<SiteWorkspace>& sites) {
    std::vector<std::string> out;
    for (const auto& s : sites) out.push_back(s.name);
    return out;
}

// A sites screen in a window of its own. Its thumbnail service never loads a page, so no test
// here starts a web process.
struct Shown {
    // The hooks capture this, so a Shown must stay where it was built. They are filled before
    // sitesDependencies takes them, and the view is made last because it needs both them and the
    // thumbnails.
    explicit Shown(test::ShellWorld& world, int width = 1200, int height = 800)
        : thumbnails(SiteThumbnails::Options{.maxLoads = 0}), window(new Gtk::Window()) {
        hooks.destination = [this] { return destination; };
        hooks.navigateTo = [this](Destination to) { destination = to; };
        // Hands the connection back, so the screen that asked for requests can end them.
        hooks.addSiteRequests = [this](std::function<void()> slot) {
            return addSiteRequests.connect(std::move(slot));
        };
        view = Gtk::make_managed<SitesView>(
            std::make_shared<SitesController>(world.sitesDependencies(hooks)), thumbnails);
        window->set_default_size(width, height);
        window->set_child(*view);
        window->present();
        // The column width is 0 until the grid has been given a width, so a test that went on
        // earlier would find no columns to check.
        test::waitFor([&] { return view->get_mapped() && view->columns().width > 0; },
                      "the sites grid's first columns");
        test::waitForLayout(*view, "the sites grid laid out at the window's width");
    }
    // The window and the view inside it go first, in the destructor's body. The members follow
    // afterwards, among them the thumbnails the view was built with.
    ~Shown() {
        window->destroy();
        delete window;
    }
    // Finds a card by the site's full stored name. Only bound cards are searched, so a site that
    // is filtered out or far outside the view gives null. Ask again after the list has changed
    // instead of keeping the pointer, since a grid view reuses its widgets for other items.
    SiteCard* card(const std::string& name) {
        view->checkVisibility();
        for (SiteCard* c : view->boundCards()) {
            if (c->item() && c->item()->site().name == name) return c;
        }
        return nullptr;
    }
    SiteThumbnails thumbnails;
    // Owned here and deleted by the destructor. The view is managed and belongs to the window.
    Gtk::Window* window;
    SitesView* view = nullptr;
    // Starts at Sites, so finding Sites later means that nothing navigated away.
    std::optional<Destination> destination = Destination::Sites;
    // "Add Website…" chosen elsewhere, as the window posts it to its screens.
    sigc::signal<void()> addSiteRequests;
    WindowHooks hooks;
};

TEST(SitesViewTest, WithoutSitesTheEmptyStateShowsAndTheToolbarStays) {
    test::ShellWorld world;
    Shown shown(world);
    EXPECT_TRUE(shown.view->showsEmptyState());
    EXPECT_TRUE(shown.view->addButton().get_visible());
    // Neither a search nor a sort may turn "no sites" into "no matches".
    shown.view->setSearch("x");
    shown.view->setSort(SiteSort::Technology);
    EXPECT_TRUE(shown.view->showsEmptyState());
    EXPECT_TRUE(shown.view->visibleSites().empty());

    ops::addWorkspace(*world.settings, site("First"));  // the grid shows the new card at once
    // The search is still "x" here, so the empty state has to follow the stored sites and not the
    // matches. The name is compared once the search is cleared.
    EXPECT_FALSE(shown.view->showsEmptyState());
    shown.view->setSearch("");
    EXPECT_EQ(names(shown.view->visibleSites()), (std::vector<std::string>{"First"}));
}

TEST(SitesViewTest, SearchAndSortNarrowAndOrderTheGrid) {
    test::ShellWorld world;
    // Names and technologies are mixed in case and order, so that sorting by one gives a different
    // list from sorting by the other.
    for (auto s : {site("beta", TechStack::Hugo), site("Alpha", TechStack::Custom),
                   site("BETA", TechStack::Astro), site("html site", TechStack::Jekyll),
                   site("Gamma", TechStack::VanillaHTML)}) {
        ops::addWorkspace(*world.settings, s);
    }
    Shown shown(world);
    // Names sort without regard to case, and the tie of "beta" and "BETA" keeps the order in which
    // they were added. Technology goes Astro, Custom, Hugo, Jekyll, VanillaHTML. " HTML " is
    // trimmed and finds Gamma by its technology and "html site" by its name. "ana/" matches the
    // owner and repo together, but "beta/" matches nothing, because in "ana/beta" the slash comes
    // before the name.
    struct Case {
        const char* search;
        SiteSort sort;
        std::vector<std::string> expected;
    } cases[] = {
        {"", SiteSort::Name, {"Alpha", "beta", "BETA", "Gamma", "html site"}},
        {"", SiteSort::Technology, {"BETA", "Alpha", "beta", "html site", "Gamma"}},
        {" HTML ", SiteSort::Name, {"Gamma", "html site"}},
        {"ana/", SiteSort::Name, {"Alpha", "beta", "BETA", "Gamma", "html site"}},
        {"zzz", SiteSort::Name, {}},
        // Typing on narrows, deleting widens again.
        {"b", SiteSort::Name, {"beta", "BETA"}},
        {"bet", SiteSort::Name, {"beta", "BETA"}},
        {"beta/", SiteSort::Name, {}},
        {"b", SiteSort::Name, {"beta", "BETA"}},
        {"", SiteSort::Name, {"Alpha", "beta", "BETA", "Gamma", "html site"}},
    };
    // All cases run on one screen, so each search starts from what the one before it left. That is
    // what puts narrowing and widening to the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        shown.view->searchField().set_text(c.search);  // typed, as the user does
        shown.view->sortMenu().choose(std::string(rawValue(c.sort)));
        EXPECT_EQ(names(shown.view->visibleSites()), c.expected);
        // No match is an empty grid, never the empty state.
        EXPECT_FALSE(shown.view->showsEmptyState());
        EXPECT_EQ(shown.view->sortMenu().shownLabel(), rawValue(c.sort));
    }
}

TEST(SitesViewTest, CardsFollowTheStoreAndTheActiveSite) {
    test::ShellWorld world;
    SiteWorkspace zed = site("Zed"), amy = site("Amy");
    // Amy sorts first but is stored second, which separates the order on screen from the order in
    // the store.
    world.settings->setWorkspaces({zed, amy});  // stored, none made active
    Shown shown(world);
    // The first stored site is the active one even where the sort puts it last.
    EXPECT_EQ(names(shown.view->visibleSites()), (std::vector<std::string>{"Amy", "Zed"}));
    ASSERT_NE(shown.card("Zed"), nullptr);
    EXPECT_TRUE(shown.card("Zed")->showsActiveMark());
    EXPECT_FALSE(shown.card("Amy")->showsActiveMark());

    // "Open Agent" moves the mark and starts a new chat; the window stays here.
    click(shown.card("Amy")->openAgentButton());
    EXPECT_EQ(world.settings->activeWorkspaceID(), amy.id);
    EXPECT_TRUE(shown.card("Amy")->showsActiveMark());
    EXPECT_FALSE(shown.card("Zed")->showsActiveMark());
    // The destination began as Sites and must not have been changed by the click.
    EXPECT_EQ(shown.destination, Destination::Sites);

    // "Set Active" on the active site saves again and changes nothing visible.
    int saves = 0;
    // Set only now, so that the saves made by the steps above aren't counted.
    world.settings->onPersist = [&] { ++saves; };
    shown.card("Amy")->activateMenuItem("set-active");
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(shown.card("Amy")->showsActiveMark());

    // "Delete" on the active site: no question; the first remaining site becomes active.
    shown.card("Amy")->activateMenuItem("delete");
    EXPECT_EQ(names(shown.view->visibleSites()), (std::vector<std::string>{"Zed"}));
    EXPECT_EQ(world.settings->activeWorkspaceID(), zed.id);
    // The list and the active id are right at once, but the grid may bind Zed's card again only on
    // a later layout pass.
    test::waitFor([&] { return shown.card("Zed") && shown.card("Zed")->showsActiveMark(); },
                  "Zed's card with the active mark");
    ASSERT_NE(shown.card("Zed"), nullptr);
    EXPECT_TRUE(shown.card("Zed")->showsActiveMark());

    // A rename elsewhere reaches the bound card.
    SiteWorkspace renamed = zed;
    // A changed copy with the same id, so the update replaces Zed instead of adding a site.
    // Finding a card under the new name shows that its item was renewed.
    renamed.name = "Zed Two";
    ops::updateWorkspace(*world.settings, renamed);
    EXPECT_NE(shown.card("Zed Two"), nullptr);
}

TEST(SitesViewTest, ThePreviewAreaOrItsPlaceholder) {
    test::ShellWorld world;
    SiteWorkspace blank = site("Blank"), live = site("Live");
    // An address of nothing but spaces counts as none, so this card gets the placeholder.
    blank.deploymentConfig["liveURL"] = "   ";
    live.deploymentConfig["liveURL"] = "127.0.0.1:9/home";
    ops::addWorkspace(*world.settings, blank);
    ops::addWorkspace(*world.settings, live);
    Shown shown(world);
    SiteCard* blankCard = shown.card("Blank");
    SiteCard* liveCard = shown.card("Live");
    ASSERT_TRUE(blankCard && liveCard);
    EXPECT_TRUE(blankCard->showsPlaceholder());
    EXPECT_FALSE(liveCard->showsPlaceholder());
    EXPECT_EQ(liveCard->previewButton().get_tooltip_text(), "Open Live in Preview");
    EXPECT_TRUE(liveCard->inView());
    // With maxLoads at 0 no page is ever fetched, so the preview can't move on from Loading.
    EXPECT_EQ(liveCard->shownPreviewState(), SiteCardPreviewState::Loading);

    click(blankCard->deploymentLink());
    // The cast gives null both for no sheet and for a sheet of another kind, so one check covers
    // the two.
    ASSERT_NE(dynamic_cast<DeploymentSheet*>(shown.view->sheet()), nullptr);
    shown.view->sheet()->close();
    EXPECT_EQ(shown.view->sheet(), nullptr);

    // The preview opens the site in the preview destination.
    click(liveCard->previewButton());
    // One click does two things: it makes the site active and changes the destination. The preview
    // screen then finds the right site.
    EXPECT_EQ(world.settings->activeWorkspaceID(), live.id);
    EXPECT_EQ(shown.destination, Destination::Preview);
}

// A name stored before names were bounded where they are typed, or brought in by sync.
TEST(SitesViewTest, ALongStoredNameIsCutOnItsCardAndKeptWhole) {
    test::ShellWorld world;
    // 1 << 20 is 1,048,576 letters. site() uses the name for the repo as well, so that is just as
    // long.
    SiteWorkspace huge = site(std::string(1 << 20, 'n'));
    huge.deploymentConfig["liveURL"] = "127.0.0.1:9/home";
    world.settings->setWorkspaces({huge, site("Amy")});
    Shown shown(world);
    SiteCard* card = shown.card(huge.name);
    ASSERT_NE(card, nullptr);
    // The expected text comes from the same rule the card follows. The label and the tooltip must
    // both hold this cut text.
    const std::string cut = site_card_rules::shownName(huge.name);
    EXPECT_EQ(card->nameText(), cut);
    EXPECT_LT(cut.size(), 400u);
    EXPECT_EQ(std::string(card->previewButton().get_tooltip_text()), "Open " + cut + " in Preview");

    // Acting on the card saves the site with its name as stored.
    card->activateMenuItem("set-active");
    // Setting the site active writes the settings, so a card that passed on its shortened text
    // would show up here as a lost name.
    ASSERT_EQ(world.settings->workspaces().size(), 2u);
    EXPECT_EQ(world.settings->workspaces().front().name, huge.name);
    ops::updateWorkspace(*world.settings, world.settings->workspaces().front());
    EXPECT_EQ(world.settings->workspaces().front().name, huge.name);

    // The memory sheet's title, and saving there keeps the name.
    card = shown.card(huge.name);
    ASSERT_NE(card, nullptr);
    card->activateMenuItem("memory");
    auto* memory = dynamic_cast<MemorySheet*>(shown.view->sheet());
    ASSERT_NE(memory, nullptr);
    std::vector<std::string> titles;
    std::vector<Gtk::Widget*> pending{memory};
    // Walks the whole sheet with a list of widgets still to visit. They come out in no useful
    // order, which is fine because the texts are only counted and measured.
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) titles.push_back(label->get_text());
        for (auto* c = widget->get_first_child(); c; c = c->get_next_sibling())
            pending.push_back(c);
    }
    // The cut name appears exactly once, as the title. The limit on every label then shows that
    // the full name isn't displayed anywhere else in the sheet.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), cut), 1);
    for (const std::string& title : titles) EXPECT_LT(title.size(), 400u);
    // Only the memory may change on saving. The sheet got a site whose title is cut, so the name
    // is compared once more.
    memory->setText("Forms post to /api.");
    click(memory->saveButton());
    EXPECT_EQ(world.settings->workspaces().front().memory, "Forms post to /api.");
    EXPECT_EQ(world.settings->workspaces().front().name, huge.name);
}

TEST(SitesViewTest, OpenInVSCodeReportsOnTheCardOfItsSite) {
    test::ShellWorld world;
    ops::addWorkspace(*world.settings, site("Blog"));
    Shown shown(world);
    // Holds the status callback after the flow has returned, which lets the test deliver the
    // outcome later, as a real run would.
    OpenInVSCode::Status finish;
    shown.view->setVSCodeFlow([&](SiteWorkspace, OpenInVSCode::Status status) {
        status(std::string(OpenInVSCode::kPreparing));
        finish = status;
    });
    SiteCard* card = shown.card("Blog");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->statusText(), "");
    click(card->vscodeButton());
    EXPECT_EQ(card->statusText(), OpenInVSCode::kPreparing);
    finish(std::string(OpenInVSCode::kNoToken));
    EXPECT_EQ(card->statusText(), OpenInVSCode::kNoToken);
    // The menu's item runs the same flow, and a new run starts over.
    card->activateMenuItem("open-vscode");
    // The second run must replace the earlier "no token" text instead of leaving it on the card.
    EXPECT_EQ(card->statusText(), OpenInVSCode::kPreparing);
}

TEST(SitesViewTest, AddRequestsOpenOneSheetEvenBeforeTheScreenShows) {
    test::ShellWorld world;
    Shown shown(world);
    shown.addSiteRequests.emit();
    auto* sheet = dynamic_cast<AddSiteSheet*>(shown.view->sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->get_modal());
    EXPECT_EQ(sheet->get_transient_for(), shown.window);
    // A request while the sheet is open must not replace it: the pointer stays the same, and
    // anything typed there would be kept.
    shown.addSiteRequests.emit();
    EXPECT_EQ(shown.view->sheet(), sheet);
    sheet->close();
    EXPECT_EQ(shown.view->sheet(), nullptr);

    // Posted while switching: the screen exists but is not on screen yet.
    auto* window = new Gtk::Window();
    // Uses the hooks of shown, so both screens are connected to the same signal. Only this one
    // isn't in a window yet.
    auto* early = Gtk::make_managed<SitesView>(
        std::make_shared<SitesController>(world.sitesDependencies(shown.hooks)), shown.thumbnails);
    shown.addSiteRequests.emit();
    // The request can't open a sheet without a window to belong to. It has to be remembered until
    // the screen is shown, which the wait below proves.
    EXPECT_EQ(early->sheet(), nullptr);
    window->set_child(*early);
    window->present();
    ASSERT_TRUE(test::spinUntil([&] { return early->sheet() != nullptr; }));
    // Closed before shown goes out of scope, because this view uses its thumbnails and hooks.
    window->destroy();
    delete window;
}

TEST(SitesViewTest, ColumnsAndGutterFollowTheWidth) {
    test::ShellWorld world;
    // Six sites are enough to fill the widest case, four columns, and start a second row.
    for (int i = 0; i < 6; ++i) ops::addWorkspace(*world.settings, site("S" + std::to_string(i)));
    struct Case {
        int width;
        double gutter;
        int columns;
    } cases[] = {{760, 20, 2}, {1000, 24, 3}, {1500, 36, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Each width gets a new window, and the one before it is closed at the end of its turn.
        Shown shown(world, c.width, 800);
        // The grid takes its columns from the width it was given, which comes a frame or more
        // after the window's; the cards are sized on a later layout pass still.
        test::waitFor(
            [&] {
                SiteCard* card = shown.card("S0");
                const int column = shown.view->columns().width;
                return shown.view->gutter() == c.gutter &&
                       shown.view->columns().count == c.columns && card &&
                       card->get_width() <= column + 1 && card->get_width() >= column - 8;
            },
            "the grid's columns and card widths for this width");
        // The conditions of the wait are checked again one by one, so a failure names the value
        // that is off.
        EXPECT_DOUBLE_EQ(shown.view->gutter(), c.gutter);
        EXPECT_EQ(shown.view->columns().count, c.columns);
        EXPECT_LE(shown.view->columns().width, kCardMaxWidth);
        SiteCard* card = shown.card("S0");
        ASSERT_NE(card, nullptr);
        // A card is as wide as its column (less the grid cell's own padding, which the
        // application's style sheet removes).
        EXPECT_LE(card->get_width(), shown.view->columns().width + 1);
        EXPECT_GE(card->get_width(), shown.view->columns().width - 8);
    }
}

TEST(SitesViewTest, ALargeListGetsAScreenfulFirstThenTheRestRowByRow) {
    test::ShellWorld world;
    std::vector<SiteWorkspace> sites;
    for (int i = 0; i < 200; ++i) sites.push_back(site("Site " + std::to_string(i)));
    world.settings->setWorkspaces(sites);
    // Declared before the window and closed after it, as the view refers to it.
    SiteThumbnails thumbnails(SiteThumbnails::Options{.maxLoads = 0});
    auto* window = new Gtk::Window();
    // Built by hand instead of with Shown, whose waits for layout would let more rows in before
    // the first count.
    window->set_default_size(1200, 800);
    auto* view = Gtk::make_managed<SitesView>(
        std::make_shared<SitesController>(world.sitesDependencies()), thumbnails);
    window->set_child(*view);
    window->present();
    // Counts the items handed to the grid so far, which is not the same as visibleSites(), where
    // all 200 are present from the start.
    auto inGrid = [&] {
        return g_list_model_get_n_items(G_LIST_MODEL(view->grid().get_model()->gobj()));
    };
    ASSERT_TRUE(test::spinUntil([&] { return view->columns().width > 0; }));
    const auto columns = static_cast<guint>(view->columns().count);
    // Measured in rows, because the number of columns depends on the width: with 3 columns the
    // first batch must hold 9 to 15 sites.
    EXPECT_GE(inGrid(), columns * 3);
    EXPECT_LE(inGrid(), columns * 5);
    EXPECT_EQ(view->visibleSites().size(), 200u);  // search and sort see every site meanwhile

    ASSERT_TRUE(test::spinUntil([&] { return inGrid() == 200; }, 10s));
    test::waitForLayout(*view, "the full grid laid out");
    // Only the rows around the view have cards.
    EXPECT_LT(view->boundCards().size(), 150u);
    window->destroy();
    delete window;
}

TEST(SitesViewTest, CardSheetsGetTheCardsSite) {
    test::ShellWorld world;
    SiteWorkspace blog = site("Blog");
    blog.memory = "Forms post to /api.";
    ops::addWorkspace(*world.settings, blog);
    Shown shown(world);
    shown.card("Blog")->activateMenuItem("memory");
    auto* memory = dynamic_cast<MemorySheet*>(shown.view->sheet());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->text(), "Forms post to /api.");
    // Changes the text in the sheet alone. Nothing is stored until the save button is clicked,
    // which the unchanged memory after cancelling confirms.
    memory->setText("\nNew facts\n");
    click(memory->cancelButton());  // dropped
    EXPECT_EQ(world.settings->workspaces()[0].memory, "Forms post to /api.");
    EXPECT_EQ(shown.view->sheet(), nullptr);

    shown.card("Blog")->activateMenuItem("memory");
    // The first sheet is closed and its pointer no longer of use, so the new one is fetched from
    // the view.
    memory = dynamic_cast<MemorySheet*>(shown.view->sheet());
    ASSERT_NE(memory, nullptr);
    memory->setText("\nNew facts\n");
    click(memory->saveButton());
    // The line breaks at both ends are kept: the text is stored exactly as typed, not trimmed.
    EXPECT_EQ(world.settings->workspaces()[0].memory, "\nNew facts\n");
    EXPECT_EQ(shown.view->sheet(), nullptr);

    shown.card("Blog")->activateMenuItem("deployment");
    auto* deployment = dynamic_cast<DeploymentSheet*>(shown.view->sheet());
    ASSERT_NE(deployment, nullptr);
    // Compared by id, which shows that the sheet works on the card's own site.
    EXPECT_EQ(deployment->controller().site().id, blog.id);
}

}  // namespace
}  // namespace qv
