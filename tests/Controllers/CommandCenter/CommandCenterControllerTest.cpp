/*
 * Runs the dashboard's controller against a fake GitHub server and checks its commit list, loading
 * flag, stat tiles, quick actions and new-chat actions. A load test registers a canned reply for a
 * site's commits path, calls startLoading, and waits with spinUntil until the controller's state
 * or the server's request log shows that the wanted moment has come. Delayed replies hold a load
 * open while the test switches site, stops loading or destroys the controller. The request log
 * then tells whether a load was started at all, which the list alone can't show.
 */
#include "Controllers/CommandCenter/CommandCenterController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Controllers/CommandCenter/CommitFixtures.h"
#include "Engine/EngineTestKit.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::CommitFixture;
using test::commitListBody;
using test::FakeResponse;
using test::spinUntil;

constexpr const char* kAcmeCommits = "/repos/acme/site/commits";
constexpr const char* kBetaCommits = "/repos/beta/web/commits";

// The engine rig's site "acme/site" with a token, a second site "beta/web", and a dashboard
// controller that records where it navigates.
struct DashboardRig {
    // Declared first and so destroyed last: the server, settings and engine outlive the controller
    // member that uses them.
    test::engine::EngineRig rig;
    SiteWorkspace beta;
    std::vector<Destination> navigations;
    std::shared_ptr<CommandCenterController> controller;
    // Each change of the loading flag, in order.
    std::vector<bool> loadingFlags;

    // The navigation hook and the signal handler both capture `this`, so a rig must stay where it
    // was built; copying or moving it would leave them pointing at the old object.
    DashboardRig() {
        beta.name = "Beta";
        beta.gitOwner = "beta";
        beta.gitRepo = "web";
        beta.gitBranch = "live";
        // Adding the second site doesn't make it active. A test's first load therefore goes to
        // acme/site until the test calls setActiveWorkspaceID.
        settings_store_operations::addWorkspace(*rig.settings, beta);

        CommandCenterController::Dependencies deps;
        deps.settings = rig.settings;
        deps.engine = rig.engine;
        deps.gitHubBaseURL = rig.server.url();
        deps.hooks.navigateTo = [this](Destination d) { navigations.push_back(d); };
        controller = std::make_shared<CommandCenterController>(deps);
        // The signal can fire without the flag having changed, so only a value unlike the last
        // recorded one is kept. Emissions seen with true, true, false leave {true, false}; the
        // first emission is recorded whatever its value.
        controller->signalCommitsChanged().connect([this] {
            if (loadingFlags.empty() || loadingFlags.back() != controller->isLoadingCommits()) {
                loadingFlags.push_back(controller->isLoadingCommits());
            }
        });
    }

    // Registers one fixed answer for the path, held back by `delay` on the server's side. The
    // handler keeps its own copy of the reply, so it can answer repeated requests after this call
    // has returned.
    void serve(const char* path, std::vector<CommitFixture> commits,
               std::chrono::milliseconds delay = 0ms) {
        FakeResponse reply = FakeResponse::json(200, commitListBody(commits));
        reply.delay = delay;
        rig.server.route("GET", path, [reply](const test::FakeRequest&) { return reply; });
    }

    std::vector<std::string> shas() const {
        std::vector<std::string> out;
        for (const CommitEntry& c : controller->recentCommits()) out.push_back(c.sha);
        return out;
    }

    // Also true before a load has begun. A wait therefore pairs it with a list size, or comes
    // after the flag was seen set.
    bool settled() const { return !controller->isLoadingCommits(); }

    // Each comparison adds 0 or 1, so this counts the requests for exactly this path; the query
    // string is kept apart in `query`.
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : rig.server.requests()) n += r.path == path;
        return n;
    }
};

}  // namespace

// Only three commits are served, so the limit of five is checked through per_page=5 in the query,
// not through the length of the list. The branch "main" is that of the rig's own site.
TEST(CommandCenterControllerTest, LoadsFiveNewestCommitsOfTheActiveBranch) {
    DashboardRig d;
    d.serve(kAcmeCommits,
            {{"a1", "First\nbody", "Ada"}, {"a2", "Second", "Grace"}, {"a3", "Third", "Linus"}});
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.shas().size() == 3 && d.settled(); }));

    EXPECT_EQ(d.shas(), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(d.controller->recentCommits()[0].message, "First\nbody");
    // Exactly one rise and one fall: a second load, or a flag that flickers between the reply and
    // the list, would add entries.
    EXPECT_EQ(d.loadingFlags, (std::vector<bool>{true, false}));
    ASSERT_EQ(d.rig.server.requests().size(), 1u);
    const auto& request = d.rig.server.requests()[0];
    EXPECT_EQ(request.query, "sha=main&per_page=5");
    EXPECT_EQ(request.header("Authorization"), "Bearer test-token");
}

TEST(CommandCenterControllerTest, EndsEmptyAndIdleWhenThereIsNothingToShow) {
    // `requests` is the number of calls the server should see. It is 0 where the load must end
    // before asking, and in those rows `reply` is empty and no route is registered.
    struct Case {
        const char* name;
        bool withSite;
        bool withToken;
        std::optional<FakeResponse> reply;
        std::size_t requests;
    } cases[] = {
        {"unauthorized", true, true, FakeResponse::json(401, R"({"message":"Bad credentials"})"),
         1},
        {"server error", true, true, FakeResponse::json(500, "{}"), 1},
        {"not a list", true, true, FakeResponse::json(200, R"({"sha":"x"})"), 1},
        {"no token", true, false, std::nullopt, 0},
        {"no site", false, true, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own rig, because the site and the token are chosen at construction.
        // DashboardRig isn't used here, as it always adds a second site.
        test::engine::EngineRig rig(c.withSite, c.withToken);
        if (c.reply) {
            FakeResponse reply = *c.reply;
            rig.server.route("GET", kAcmeCommits, [reply](const auto&) { return reply; });
        }
        CommandCenterController::Dependencies deps;
        deps.settings = rig.settings;
        deps.engine = rig.engine;
        deps.gitHubBaseURL = rig.server.url();
        auto controller = std::make_shared<CommandCenterController>(deps);
        int changes = 0;
        controller->signalCommitsChanged().connect([&] { ++changes; });
        controller->startLoading();
        // The flag is false and the list empty before the load as well, so those two alone would
        // pass at once. Requiring a change signal and the expected number of requests shows that
        // the load really ran and ended.
        ASSERT_TRUE(spinUntil([&] {
            return changes > 0 && !controller->isLoadingCommits() &&
                   rig.server.requests().size() == c.requests;
        }));
        EXPECT_TRUE(controller->recentCommits().empty());
        EXPECT_EQ(rig.server.requests().size(), c.requests);
    }
}

TEST(CommandCenterControllerTest, ASwitchedAwaySitesLateReplyChangesNothing) {
    DashboardRig d;
    constexpr auto kSlow = 300ms;
    // The first site's reply is held for 300 ms while the second site's comes without delay, so
    // the replies arrive in the opposite order to the requests.
    d.serve(kAcmeCommits, {{"a1", "Acme", "Ada"}}, kSlow);
    d.serve(kBetaCommits, {{"b1", "Beta", "Bo"}, {"b2", "Beta 2", "Bo"}});
    d.controller->startLoading();
    // Switching before the first request has reached the server could cancel a load that never
    // asked, and then there would be no late reply to test.
    ASSERT_TRUE(spinUntil([&] { return d.requestsTo(kAcmeCommits) == 1; }));
    EXPECT_TRUE(d.controller->isLoadingCommits());

    d.rig.settings->setActiveWorkspaceID(d.beta.id);
    // Two rows can only be the second site's list, since the first site's reply holds a single
    // commit.
    ASSERT_TRUE(spinUntil([&] { return d.shas().size() == 2 && d.settled(); }));
    // The first site's reply comes in too; it must not replace the list.
    d.rig.server.waitForEveryAnswer(2);
    EXPECT_EQ(d.shas(), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_FALSE(d.controller->isLoadingCommits());
    // The newest request must carry the second site's own branch, "live", and not the "main" of
    // the site left behind.
    EXPECT_EQ(d.rig.server.requests().back().query, "sha=live&per_page=5");
}

TEST(CommandCenterControllerTest, ASupersededLoadLeavesNoLoadingFlagBehind) {
    // The first site's request is still out when the user switches to a site without a token:
    // that load makes no request, so nothing would ever clear the flag the first one set.
    DashboardRig d;
    // The long delay keeps the first reply out while the switch is made, so it isn't that reply
    // which clears the flag.
    d.serve(kAcmeCommits, {{"a1", "Acme", "Ada"}}, 2s);
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.requestsTo(kAcmeCommits) == 1; }));
    ASSERT_TRUE(d.controller->isLoadingCommits());

    // The second site has no credential of its own here and would use this shared token. It has to
    // go before the switch, because the switch is what starts the second load.
    d.rig.keychain->remove(Keychain::githubTokenKey(std::nullopt));
    d.rig.settings->setActiveWorkspaceID(d.beta.id);
    // Waiting for the flag alone is enough here, as it was just asserted to be set.
    ASSERT_TRUE(spinUntil([&] { return d.settled(); }));
    EXPECT_TRUE(d.controller->recentCommits().empty());
    EXPECT_EQ(d.requestsTo(kBetaCommits), 0u);
}

TEST(CommandCenterControllerTest, ReloadsOnlyWhenAnotherSiteBecomesActive) {
    DashboardRig d;
    d.serve(kAcmeCommits, {{"a1", "Acme", "Ada"}});
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.shas().size() == 1 && d.settled(); }));

    // Same site, new branch: it keeps its identity, so the list stays as loaded.
    SiteWorkspace edited = *settings_store_operations::activeWorkspace(*d.rig.settings);
    edited.gitBranch = "develop";
    // Neither this edit nor the provider change below may start a load. That is proved by the
    // request count at the end of the test, since at this point there is nothing to wait for.
    settings_store_operations::updateWorkspace(*d.rig.settings, edited);
    d.rig.settings->setProviderID("anthropic");

    // Off screen nothing is followed; back on screen the list loads again.
    d.controller->stopLoading();
    d.rig.settings->setActiveWorkspaceID(d.beta.id);
    // The route is in place before startLoading, so the reload finds its answer. The switch above
    // was made while loading was stopped and must not have asked.
    d.serve(kBetaCommits, {{"b1", "Beta", "Bo"}});
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.shas() == std::vector<std::string>{"b1"}; }));
    // A load the edit or the switch off screen had started would have asked before this one.
    EXPECT_EQ(d.rig.server.requests().size(), 2u);
}

TEST(CommandCenterControllerTest, StoppingDropsTheLoadInFlight) {
    DashboardRig d;
    d.serve(kAcmeCommits, {{"a1", "Acme", "Ada"}}, 200ms);
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.requestsTo(kAcmeCommits) == 1; }));
    d.controller->stopLoading();
    // Checked without spinning: stopLoading itself must clear the flag, not the reply that arrives
    // later.
    EXPECT_FALSE(d.controller->isLoadingCommits());
    // Lets the delayed reply come in before the last checks; without this wait they would pass
    // simply because nothing had arrived yet.
    d.rig.server.waitForEveryAnswer(1);
    EXPECT_TRUE(d.controller->recentCommits().empty());
    EXPECT_FALSE(d.controller->isLoadingCommits());
}

TEST(CommandCenterControllerTest, AControllerGoneMidLoadIsNoCrash) {
    DashboardRig d;
    d.serve(kAcmeCommits, {{"a1", "Acme", "Ada"}}, 100ms);
    d.controller->startLoading();
    ASSERT_TRUE(spinUntil([&] { return d.requestsTo(kAcmeCommits) == 1; }));
    // The rig holds the only lasting strong reference. If the pending request kept the controller
    // alive through a shared_ptr of its own, `weak` would not be expired after the reset.
    std::weak_ptr<CommandCenterController> weak = d.controller;
    d.controller.reset();
    EXPECT_TRUE(weak.expired());
    // The answer now arrives with no controller left. The test passes if handling it doesn't touch
    // the destroyed object.
    d.rig.server.waitForEveryAnswer(1);
}

TEST(CommandCenterControllerTest, TilesFollowTheStoreAndTheEngine) {
    DashboardRig d;
    int changes = 0;
    d.controller->signalContentChanged().connect([&] { ++changes; });

    // The tiles are read by position: 0 counts the sites (the rig's own and the added one make
    // "2"), 1 the pending changes, 2 names the provider and 3 is the cost.
    auto tiles = d.controller->statTiles();
    EXPECT_EQ(tiles[0].value, "2");
    EXPECT_EQ(tiles[1].value, "0");
    EXPECT_EQ(tiles[3].value, "Cost tracking unavailable");

    // The test peer sets the engine's pending changes directly, and the signal must already have
    // fired when it returns, as nothing is spun before the check.
    AgentEngineTestPeer::setPendingChanges(*d.rig.engine, {PendingChange{}, PendingChange{}});
    EXPECT_GT(changes, 0);
    EXPECT_EQ(d.controller->statTiles()[1].value, "2");

    // The on-device preference is not the provider choice: the tile keeps naming the chosen one.
    changes = 0;
    d.rig.settings->setProviderID("anthropic");
    d.rig.settings->setPreferOnDevice(true);
    // Two settings are written but one signal is expected: the provider change counts, the
    // on-device preference does not.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(d.controller->statTiles()[2].value,
              provider_registry::info("anthropic")->displayName);
    EXPECT_EQ(d.controller->statTiles()[2].brandID, BrandMarkID::Anthropic);
}

TEST(CommandCenterControllerTest, EachQuickActionNamesTheWindowCommandItRuns) {
    // The entries stand in the order of kQuickActionCards and are matched by index, so reordering
    // or adding a card means changing this list too. An empty entry is a card that runs no window
    // command.
    const std::optional<commands::Invocation> expected[] = {
        std::nullopt,
        // Switching to Sites opens no sheet.
        commands::show(Destination::Sites),
        commands::plain(commands::kOpenInVSCode),
        commands::show(Destination::Preview),
        commands::plain(commands::kDebugCurrentSite),
    };
    // Must be an ASSERT: the loop indexes `expected` by card and would read past its end if there
    // were more cards than entries.
    ASSERT_EQ(std::size(expected), kQuickActionCards.size());
    for (std::size_t i = 0; i < kQuickActionCards.size(); ++i) {
        SCOPED_TRACE(std::string(kQuickActionCards[i].title));
        EXPECT_EQ(commandOf(kQuickActionCards[i]), expected[i]);
    }
}

TEST(CommandCenterControllerTest, NewChatShowsTheAgentOnceItBegan) {
    DashboardRig d;
    // No load or reply is involved: the navigation has happened by the time newChat returns, and
    // exactly once.
    d.controller->newChat();
    EXPECT_EQ(d.navigations, std::vector<Destination>{Destination::Agent});
}

TEST(CommandCenterControllerTest, NewChatStartsAnEmptyConversation) {
    DashboardRig d;
    d.rig.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
    d.controller->newChat();
    EXPECT_TRUE(d.rig.engine->transcript().empty());
}

TEST(CommandCenterControllerTest, ASuggestionsPromptSurvivesTheNewChat) {
    DashboardRig d;
    d.rig.engine->setTranscript({ChatMessage{.text = "Earlier question"}});
    // Starting a new chat clears the conversation, so the prompt has to be filled in after that
    // step or be spared by it. Checking the empty transcript and the prompt together covers both
    // halves.
    d.controller->askAgent(kDashboardSuggestions[2]);
    EXPECT_TRUE(d.rig.engine->transcript().empty());
    EXPECT_EQ(d.rig.engine->prefilledPrompt(),
              "Find and fix accessibility issues (alt text, contrast, labels).");
    EXPECT_EQ(d.navigations, std::vector<Destination>{Destination::Agent});
}

}  // namespace qv
