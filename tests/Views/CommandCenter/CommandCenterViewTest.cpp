/*
 * Drives the dashboard view over a rig with a real controller, engine and settings and a local
 * server that answers for GitHub. Tests change the settings or the engine, or serve a chosen
 * reply, and then read the result from the view's widgets; card presses are checked through the
 * navigations and window commands that the rig records. Tests that need sizes, loading or window
 * commands put the view on a ScreenStage, and the others only hold it in Owned. The rig is
 * declared before the stage or holder, so it outlives the view, whose controller calls back into
 * it.
 */
#include "Views/CommandCenter/CommandCenterView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Controllers/CommandCenter/CommitFixtures.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/StatTile.h"
#include "DesignSystem/Components/StateViews.h"
#include "Engine/EngineTestKit.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/CommaDecimalLocale.h"
#include "Support/TempDir.h"
#include "Support/Ui/Owned.h"
#include "Views/CommandCenter/ActionCard.h"
#include "Views/CommandCenter/ColumnGrid.h"
#include "Views/CommandCenter/CommitRow.h"
#include "Views/CommandCenter/DashboardViewRig.h"
#include "Views/CommandCenter/SuggestionCard.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::DashboardViewRig;
using test::descendants;
using test::FakeResponse;
using test::ScreenStage;
using test::spinFor;
using test::spinUntil;

std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Label* label : descendants<Gtk::Label>(root)) out.push_back(label->get_text());
    return out;
}

// Matches a whole label, not a part of one, so a text with anything added to it is not found.
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Gives the first widget of type W with exactly this title, or null when there is none, so callers
// check the pointer before they press it.
template <class W>
W* findByTitle(Gtk::Widget& root, const std::string& title) {
    for (W* widget : descendants<W>(root)) {
        if (widget->title() == Glib::ustring(title)) return widget;
    }
    return nullptr;
}

}  // namespace

TEST(CommandCenterViewTest, WithoutASiteOnlyInvitesToAddOne) {
    DashboardViewRig d(false);
    auto* view = d.view();
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 1000, 760));
    ScreenStage::settle();

    EXPECT_EQ(view->title(), "Quorvane");
    EXPECT_EQ(view->badge(), nullptr);
    EXPECT_EQ(view->statsGrid(), nullptr);
    ASSERT_NE(view->noSiteCard(), nullptr);
    EXPECT_GE(view->noSiteCard()->get_height(), 320);
    auto shown = texts(*view);
    EXPECT_TRUE(contains(shown, "Connect your first website"));
    EXPECT_FALSE(contains(shown, "Quick Actions"));

    auto empties = descendants<EmptyStateView>(*view);
    ASSERT_EQ(empties.size(), 1u);
    ASSERT_NE(empties[0]->actionButton(), nullptr);
    // The button leads to Sites through the controller's navigation hook and not through a window
    // command, which is why the two records are checked apart.
    test::press(*empties[0]->actionButton());
    EXPECT_EQ(d.navigations, std::vector<Destination>{Destination::Sites});
    EXPECT_TRUE(d.commands.ran.empty()) << "switching to Sites opens no sheet";
    EXPECT_TRUE(d.rig.server.requests().empty());
}

TEST(CommandCenterViewTest, HeaderNamesTheSiteAndItsHost) {
    DashboardViewRig d;
    // The workspace is copied out of the store, edited and written back under the same id, so the
    // changes reach the view by way of the settings.
    SiteWorkspace site = *settings_store_operations::activeWorkspace(*d.rig.settings);
    site.name = "<b>Acme</b> & Co";  // a site's name is shown as typed, never as markup
    site.deployment = DeploymentType::Netlify;
    settings_store_operations::updateWorkspace(*d.rig.settings, site);
    d.serveCommits({});
    test::Owned view(d.view());

    // The greeting depends on the local hour, so the expected text is worked out from the clock
    // and not fixed.
    const int hour = Glib::DateTime::create_now_local().get_hour();
    EXPECT_EQ(std::string(view->greeting()), command_center_content::greeting(hour));
    EXPECT_EQ(view->title(), "<b>Acme</b> & Co");
    ASSERT_NE(view->badge(), nullptr);
    EXPECT_EQ(view->badge()->text(), "Netlify");

    // Removing the last site takes the header back to the app's name and drops the sections.
    settings_store_operations::deleteWorkspace(*d.rig.settings, site.id);
    EXPECT_EQ(view->title(), "Quorvane");
    EXPECT_EQ(view->badge(), nullptr);
    EXPECT_NE(view->noSiteCard(), nullptr);
    EXPECT_EQ(view->statsGrid(), nullptr);
}

// The pairs 479/480 and 559/560 stand on either side of a switch: one more pixel takes the
// suggestions from one column to two, and then the stats from one to two and the quick actions
// from two to three.
TEST(CommandCenterViewTest, PaddingAndColumnsFollowTheWidth) {
    struct Case {
        int width;
        int padding;
        int stats;
        int quickActions;
        int suggestions;
    } cases[] = {
        {479, 20, 1, 2, 1}, {480, 20, 1, 2, 2}, {559, 20, 1, 2, 2},  {560, 20, 2, 3, 2},
        {760, 20, 2, 5, 2}, {840, 20, 4, 5, 4}, {1000, 24, 4, 5, 4}, {1300, 31, 4, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        DashboardViewRig d;
        d.serveCommits({});
        auto* view = d.view();
        ScreenStage stage;
        ASSERT_TRUE(stage.show(*view, c.width, 700));
        // The column counts depend on the measured width, so layout has to come to rest before
        // they are read.
        ScreenStage::settle();
        EXPECT_EQ(view->page().measuredWidth(), c.width);
        EXPECT_EQ(view->page().padding(), c.padding);
        EXPECT_EQ(view->statsGrid()->columns(), c.stats);
        EXPECT_EQ(view->quickActionsGrid()->columns(), c.quickActions);
        EXPECT_EQ(view->suggestionsGrid()->columns(), c.suggestions);
        // The stat cards of a row stand equally tall, one caption or not.
        auto tiles = view->statsGrid()->children();
        ASSERT_EQ(tiles.size(), 4u);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            auto* tile = dynamic_cast<StatTile*>(tiles[i]);
            ASSERT_NE(tile, nullptr);
            // Rounds the index down to the first tile of its row: with two columns, tile 3 gives 3
            // - 3 % 2 = 2, so tile 3 is compared with tile 2.
            auto* first = dynamic_cast<StatTile*>(tiles[i - i % c.stats]);
            EXPECT_EQ(tile->get_allocation().get_y(), first->get_allocation().get_y());
            // The part of the tile that is drawn must fill the height the grid gives it, or cards
            // in a row would look uneven even with equal allocations.
            EXPECT_EQ(tile->appear().get_height(), tile->get_height());
            EXPECT_EQ(tile->appear().get_height(), first->appear().get_height()) << i;
        }
        // The cards sit in equal columns across the padded width.
        auto cards = view->quickActionsGrid()->children();
        ASSERT_EQ(cards.size(), 5u);
        // With five columns all five cards share one row and there is no card at index 5. With
        // fewer, the card whose index equals the column count is the first of the second row, as
        // card 3 is with three columns.
        if (c.quickActions == 5) {
            EXPECT_EQ(cards[4]->get_allocation().get_y(), cards[0]->get_allocation().get_y());
        } else {
            EXPECT_GT(cards[c.quickActions]->get_allocation().get_y(),
                      cards[0]->get_allocation().get_y());
        }
    }
}

TEST(CommandCenterViewTest, SessionCostIsWrittenWithAPointWhateverTheLocale) {
    test::CommaDecimalLocale comma;
    if (!comma.active()) GTEST_SKIP() << "localedef cannot build a test locale here";
    char probe[16];
    // Proves that the C library now writes a decimal comma; without that, the amounts below would
    // pass even if they were formatted by the locale.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");

    // Only a cost of exactly zero counts as unavailable. A cost of 0.0004 is still written as an
    // amount, although it rounds to 0.000 at three decimals, and 1.23456 rounds up to 1.235.
    struct Case {
        double cost;
        const char* value;
        bool caption;
    } cases[] = {
        {0, "Cost tracking unavailable", true},
        {0.0004, "$0.000", false},
        {1.23456, "$1.235", false},
    };
    DashboardViewRig d;
    d.serveCommits({});
    test::Owned view(d.view());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cost);
        AgentEngineTestPeer::setSessionCost(*d.rig.engine, c.cost);
        ASSERT_EQ(view->statTiles().size(), 4u);
        // The tile is looked up again for each cost, since a change in the engine may replace the
        // tiles. No main loop runs in between, so the view has to follow the change at once.
        StatTile& tile = *view->statTiles()[3];
        EXPECT_EQ(tile.value(), c.value);
        EXPECT_EQ(tile.hasCaption(), c.caption);
    }
}

TEST(CommandCenterViewTest, ProviderTileFollowsTheSettings) {
    DashboardViewRig d;
    d.serveCommits({});
    test::Owned view(d.view());
    StatTile* before = view->statTiles()[2];
    EXPECT_EQ(std::string(before->value()), provider_registry::info("openai")->displayName);
    EXPECT_FALSE(before->hasCaption());

    // The strategy and the on-device preference are set along with smart routing; the caption is
    // expected to name the strategy alone.
    d.rig.settings->setRoutingStrategy(RoutingStrategy::Quality);
    d.rig.settings->setSmartRouting(true);
    d.rig.settings->setPreferOnDevice(true);
    StatTile& after = *view->statTiles()[2];
    EXPECT_EQ(after.value(), "Auto");
    EXPECT_TRUE(after.hasCaption());
    EXPECT_TRUE(contains(texts(after), "Auto-routing \u00b7 Quality"));

    // Smart routing goes off first because the tile reads Auto while it is on, and the unknown
    // provider would not show. An id that the registry does not know becomes a dash.
    d.rig.settings->setSmartRouting(false);
    d.rig.settings->setProviderID("no-such-provider");
    EXPECT_EQ(view->statTiles()[2]->value(), "\u2014");

    // The second tile counts the changes waiting in the engine, so a single blank change is enough
    // to make it read 1.
    AgentEngineTestPeer::setPendingChanges(*d.rig.engine, {PendingChange{}});
    EXPECT_EQ(view->statTiles()[1]->value(), "1");
}

// There are as many rows as commits up to five, and one divider fewer than rows: seven commits
// give five rows and four dividers, and one commit gives no divider.
TEST(CommandCenterViewTest, ListsAtMostFiveCommitsWithDividersBetween) {
    struct Case {
        int commits;
        int rows;
        int dividers;
    } cases[] = {{3, 3, 2}, {5, 5, 4}, {7, 5, 4}, {1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commits);
        DashboardViewRig d;
        d.serveCommits(test::numberedCommits(c.commits));
        auto* view = d.view();
        ScreenStage stage;
        ASSERT_TRUE(stage.show(*view, 1000, 900));
        // Waits for both the rows and the end of loading, because the spinner is checked below and
        // hides only when the load is over.
        ASSERT_TRUE(spinUntil([&] {
            return !descendants<CommitRow>(*view->recentActivity()).empty() &&
                   !view->controller().isLoadingCommits();
        }));
        EXPECT_EQ(descendants<CommitRow>(*view->recentActivity()).size(),
                  static_cast<std::size_t>(c.rows));
        EXPECT_EQ(descendants<Gtk::Separator>(*view->recentActivity()).size(),
                  static_cast<std::size_t>(c.dividers));
        EXPECT_FALSE(view->commitSpinner()->get_visible());
    }
}

TEST(CommandCenterViewTest, CommitRowsShowFirstLineBylineAndShortSha) {
    DashboardViewRig d;
    // The message opens with an empty line and uses carriage returns, so the title must skip to
    // the first line with text and drop its line ending. The tags must appear as typed, and the
    // date is old enough that the byline always ends in years.
    d.serveCommits({{"0123456789abcdef0123456789abcdef01234567",
                     "\r\n<i>Fix</i> the footer\r\nbody", "Ada & Co", "2001-01-01T00:00:00Z"}});
    auto* view = d.view();
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 1000, 900));
    ASSERT_TRUE(
        spinUntil([&] { return !descendants<CommitRow>(*view->recentActivity()).empty(); }));
    CommitRow& row = *descendants<CommitRow>(*view->recentActivity())[0];
    EXPECT_EQ(row.firstLine(), "<i>Fix</i> the footer");
    EXPECT_TRUE(std::string(row.byline()).starts_with("Ada & Co \u00b7 "));
    EXPECT_TRUE(std::string(row.byline()).ends_with("years ago"));
    EXPECT_EQ(row.shortSha(), "0123456");
}

TEST(CommandCenterViewTest, RecentActivityShowsLoadingThenEmpty) {
    DashboardViewRig d;
    // A refused request ends in the same empty text as a site without commits, and the section
    // shows no error of its own.
    FakeResponse held = FakeResponse::json(401, R"({"message":"Bad credentials"})");
    // Held past the time showing the screen takes on a busy machine, so the loading state is seen.
    held.delay = 5s;
    d.serve(held);
    auto* view = d.view();
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 1000, 900));
    ASSERT_TRUE(spinUntil([&] { return view->controller().isLoadingCommits(); }));
    EXPECT_TRUE(contains(texts(*view->recentActivity()), "Loading commits\u2026"));
    EXPECT_TRUE(view->commitSpinner()->get_visible());

    // Loading was seen to be on just above, so this wait cannot succeed before the load has begun.
    ASSERT_TRUE(spinUntil([&] { return !view->controller().isLoadingCommits(); }));
    EXPECT_TRUE(contains(texts(*view->recentActivity()), "No recent commits."));
    EXPECT_FALSE(view->commitSpinner()->get_visible());
    EXPECT_TRUE(descendants<CommitRow>(*view->recentActivity()).empty());
}

TEST(CommandCenterViewTest, TheLoadWaitsForTheScreenAndStopsWithIt) {
    DashboardViewRig d;
    FakeResponse held = FakeResponse::json(200, test::commitListBody(test::numberedCommits(2)));
    // The delay keeps the reply out until after the inner block has closed the window.
    held.delay = 200ms;
    d.serve(held);
    auto* view = d.view();
    // Runs the main loop for a moment so that a load started too early would have time to reach
    // the server.
    spinFor(20ms);
    EXPECT_TRUE(d.rig.server.requests().empty());  // not on screen yet

    {
        ScreenStage stage;
        ASSERT_TRUE(stage.show(*view, 1000, 900));
        ASSERT_TRUE(spinUntil([&] { return d.rig.server.requests().size() == 1; }));
    }
    // The window and the view are gone with the reply still out; it must land nowhere.
    d.rig.server.waitForEveryAnswer(1);
}

TEST(CommandCenterViewTest, CardsRunTheirWindowCommandsOrTheControllers) {
    DashboardViewRig d;
    d.serveCommits({});
    // An earlier message is put in so that the empty transcript further down proves a new chat was
    // begun.
    d.rig.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
    auto* view = d.view();
    // The cards find the window's commands once in a window.
    ScreenStage stage;
    ASSERT_TRUE(stage.show(*view, 1000, 900));

    ActionCard* addSite = findByTitle<ActionCard>(*view, "Add Site");
    ASSERT_NE(addSite, nullptr);
    test::press(*addSite);
    EXPECT_EQ(d.commands.ran,
              std::vector<commands::Invocation>{commands::show(Destination::Sites)});

    // The record only grows, so it is emptied to let the next comparison see just the command of
    // the next card.
    d.commands.ran.clear();
    test::press(*findByTitle<ActionCard>(*view, "Debug & Fix"));
    EXPECT_EQ(d.commands.ran,
              std::vector<commands::Invocation>{commands::plain(commands::kDebugCurrentSite)});

    SuggestionCard* seo = findByTitle<SuggestionCard>(*view, "Optimize for SEO");
    ASSERT_NE(seo, nullptr);
    test::press(*seo);
    // A suggestion goes through the controller: it clears the chat, puts its prompt in the input
    // and then shows the Agent, with no window command involved.
    EXPECT_EQ(d.rig.engine->prefilledPrompt(),
              "Audit my site's meta tags and headings, then improve SEO.");
    EXPECT_TRUE(d.rig.engine->transcript().empty());
    EXPECT_EQ(d.navigations.back(), Destination::Agent);

    EXPECT_EQ(descendants<SuggestionCard>(*view).size(), 4u);
    EXPECT_EQ(descendants<ActionCard>(*view).size(), 5u);
}

// New Chat is the dashboard's own action: it starts the chat through the controller, and
// shows the Agent only then, whether or not a window's commands stand behind the view.
TEST(CommandCenterViewTest, TheNewChatCardStartsTheChatWithOrWithoutTheWindowsCommands) {
    for (const bool withWindowCommands : {true, false}) {
        SCOPED_TRACE(withWindowCommands ? "with the window's commands" : "without them");
        DashboardViewRig d;
        d.serveCommits({});
        d.rig.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
        auto* view = d.view(withWindowCommands);
        ScreenStage stage;
        ASSERT_TRUE(stage.show(*view, 1000, 900));

        ActionCard* newChat = findByTitle<ActionCard>(*view, "New Chat");
        ASSERT_NE(newChat, nullptr);
        // GTK makes a button insensitive when the action it names cannot be found, so a sensitive
        // card in the run without commands shows that it relies on no window action.
        EXPECT_TRUE(newChat->get_sensitive());
        test::press(*newChat);
        EXPECT_TRUE(d.rig.engine->transcript().empty());
        EXPECT_EQ(d.navigations, std::vector<Destination>{Destination::Agent});
        // Exactly one navigation and no command: had the card also run a window command, the Agent
        // could be shown twice or before the chat was reset.
        EXPECT_TRUE(d.commands.ran.empty());
    }
}

}  // namespace qv
