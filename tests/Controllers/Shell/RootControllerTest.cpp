/*
 * Tests the shell window's controller without a window. The tests act on it through its own
 * methods, through the WindowHooks it hands to screens and through changes to the stores in
 * test::ShellWorld; they watch the signals, sounds and stored values that come out. UpdateOffers,
 * which turns the updater's state into alerts, is also tested without the controller. Update
 * checks run against a local FakeServer and finish later, so those tests have to wait with
 * spinFor, spinUntil or runUntilDone. The world is declared before the controller, so it outlives
 * the controller that uses it.
 */
#include "Controllers/Shell/RootController.h"

#include <gtest/gtest.h>

#include <vector>

#include "Controllers/Shell/ShellTestKit.h"
#include "Engine/EngineTestKit.h"
#include "Support/FakeServer.h"
#include "Support/FileFaults.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Alert = UpdateOffers::Alert;

// Thinking, Streaming, RunningTool and Committing count as busy. Leaving them for Done or
// AwaitingApproval gives the completion sound, for Failed the error sound, and for Idle none.
// AwaitingApproval is no longer busy, so going on from there to Done is silent: the sound was due
// when approval was first awaited.
TEST(RootControllerTest, SoundsOnlyOnAChangeOutOfABusyState) {
    const auto completion = NotificationSound::Glass;
    const auto error = NotificationSound::Basso;
    struct Case {
        AgentState from;
        AgentState to;
        bool enabled;
        std::optional<NotificationSound> expected;
    };
    const Case cases[] = {
        {AgentState::Thinking, AgentState::Done, true, completion},
        {AgentState::Committing, AgentState::AwaitingApproval, true, completion},
        {AgentState::Streaming, AgentState::Done, true, completion},
        {AgentState::RunningTool, AgentState::Failed, true, error},
        {AgentState::AwaitingApproval, AgentState::Done, true, std::nullopt},
        {AgentState::Idle, AgentState::Failed, true, std::nullopt},
        {AgentState::Thinking, AgentState::Streaming, true, std::nullopt},
        {AgentState::Streaming, AgentState::Idle, true, std::nullopt},
        {AgentState::Thinking, AgentState::Done, false, std::nullopt},
        {AgentState::RunningTool, AgentState::Failed, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.from)) + " -> " + std::string(rawValue(c.to)) +
                     (c.enabled ? "" : " (sounds off)"));
        EXPECT_EQ(RootController::soundFor(c.from, c.to, c.enabled, completion, error), c.expected);
    }
}

TEST(RootControllerTest, TheEnginePlaysThroughTheSeamAndRepeatedStatesStaySilent) {
    test::ShellWorld world;
    // The sound chosen in the settings has to be the one handed to playSound, so the test sets a
    // particular one.
    world.settings->setCompletionSound(NotificationSound::Submarine);
    std::vector<NotificationSound> played;
    // The callback writes to played by reference, so played is declared before the controller and
    // outlives it.
    RootController controller(world.root(),
                              {.playSound = [&](NotificationSound s) { played.push_back(s); }});
    AgentEngineTestPeer::setState(*world.engine, AgentState::Thinking);
    AgentEngineTestPeer::setState(*world.engine, AgentState::Done);
    // The engine announces equal values too: done after done is no change out of busy.
    AgentEngineTestPeer::setState(*world.engine, AgentState::Done);
    EXPECT_EQ(played, std::vector<NotificationSound>{NotificationSound::Submarine});
}

// Serves a feed that offers release 2.0.0 and points the settings at it. The number of requests
// the server has seen tells whether a check really ran.
class LaunchCheckTest : public ::testing::Test {
protected:
    LaunchCheckTest() {
        feed.route("GET", "/feed.json", [](const test::FakeRequest&) {
            return test::FakeResponse::json(
                200, R"({"version":"2.0.0","url":"","notes":"","sha256":""})");
        });
        world.settings->setUpdateFeedURL(feed.url("/feed.json"));
    }
    test::FakeServer feed;
    // Starts with onboarding not yet done, which the first test depends on.
    test::ShellWorld world{false};
};

TEST_F(LaunchCheckTest, WaitsForOnboardingAndRunsOnceItIsDone) {
    RootController controller(world.root(), {.launchCheckDelay = 50ms});
    controller.appeared();
    test::spinFor(150ms);  // three delays: the check waits for onboarding, not for time
    EXPECT_TRUE(feed.requests().empty());
    EXPECT_FALSE(controller.updates().launchCheckPending());

    // The change is acted on inside the setter: the wait is pending as soon as the call returns,
    // before any time has passed.
    world.settings->setHasCompletedOnboarding(true);
    EXPECT_TRUE(controller.updates().launchCheckPending());
    ASSERT_TRUE(test::spinUntil([&] { return world.updater->available().has_value(); }));
    // Exactly one request so far; the same count is checked again below, after the setting has
    // been announced a second time.
    EXPECT_EQ(feed.requests().size(), 1u);
    EXPECT_FALSE(world.updater->upToDate());  // an automatic check reports nothing else

    // An equal value announced again is no change: no second check.
    world.settings->setHasCompletedOnboarding(true);
    test::spinFor(150ms);  // three delays for a second check to show in
    EXPECT_EQ(feed.requests().size(), 1u);
}

TEST_F(LaunchCheckTest, ACancelledWaitStartsNothing) {
    // Onboarding is already done here, so appeared() starts the wait by itself.
    world.settings->setHasCompletedOnboarding(true);
    {
        // The inner scope destroys the controller while the second wait is still running. Two
        // waits are started in it, one ended by the setting and one by the destructor, and neither
        // may reach the server.
        RootController controller(world.root(), {.launchCheckDelay = 100ms});
        controller.appeared();
        EXPECT_TRUE(controller.updates().launchCheckPending());
        // Back to onboarding during the wait cancels it.
        world.settings->setHasCompletedOnboarding(false);
        EXPECT_FALSE(controller.updates().launchCheckPending());
        world.settings->setHasCompletedOnboarding(true);
    }
    // The window went away during the new wait; its delay passes two times over.
    test::spinFor(250ms);
    EXPECT_TRUE(feed.requests().empty());
}

// Drives the updater's published state the way its own operations do.
class UpdateAlertTest : public ::testing::Test {
protected:
    // The constructor's body runs after all members are built, so the handler may use shown
    // although it is declared last. Alerts are kept in the order they were raised.
    UpdateAlertTest() {
        offers.signalAlert().connect([this](Alert a) { shown.push_back(a); });
    }
    // Publishes a release with this version and runs a user-initiated check to its end, so shown
    // can be read right after the call. The handler copies version because it answers requests
    // after the parameter's own scope.
    void offer(std::string version) {
        feed.route("GET", "/feed.json", [version](const test::FakeRequest&) {
            return test::FakeResponse::json(
                200, R"({"version":")" + version + R"(","url":"","notes":"","sha256":""})");
        });
        world.settings->setUpdateFeedURL(feed.url("/feed.json"));
        test::runUntilDone(world.updater->check(feed.url("/feed.json"), true));
    }
    test::FakeServer feed;
    test::ShellWorld world;
    // The alerts' own piece, without the window's controller around it.
    UpdateOffers offers{world.updater, world.settings, std::chrono::milliseconds(2500)};
    std::vector<Alert> shown;
};

TEST_F(UpdateAlertTest, ANewReleaseShowsItsAlertAndLaterForgetsIt) {
    offer("3.0.0");
    ASSERT_EQ(shown, std::vector<Alert>{Alert::UpdateAvailable});
    // The alert counts as shown until it is dismissed, and that is what keeps the next
    // announcement of the same release quiet.
    EXPECT_TRUE(offers.alertShown(Alert::UpdateAvailable));
    // Announcements with the same release raise nothing more.
    world.updater->clearUpToDate();
    EXPECT_EQ(shown.size(), 1u);

    // Dismissing removes the release from the updater as well as the alert's shown mark, so a
    // later announcement finds nothing old to raise.
    offers.dismissed(Alert::UpdateAvailable);
    EXPECT_FALSE(world.updater->available().has_value());
    EXPECT_FALSE(offers.alertShown(Alert::UpdateAvailable));
}

TEST_F(UpdateAlertTest, UpToDateAndErrorsShowTheirAlertsAndOkClearsThem) {
    // The updater finds 1.0.0 no newer than the running app, unlike the 3.0.0 of the test above,
    // so the check ends in "up to date".
    offer("1.0.0");
    ASSERT_EQ(shown, std::vector<Alert>{Alert::UpToDate});
    offers.dismissed(Alert::UpToDate);
    EXPECT_FALSE(world.updater->upToDate());

    // An address the updater refuses is an error a user-initiated check reports.
    test::runUntilDone(world.updater->check("ftp://example.invalid/feed.json", true));
    // Looks at the last entry only, since the earlier UpToDate alert is still in the list.
    ASSERT_EQ(shown.back(), Alert::UpdateError);
    offers.dismissed(Alert::UpdateError);
    EXPECT_FALSE(world.updater->lastError().has_value());
}

TEST_F(UpdateAlertTest, AnErrorWhileAReleaseIsOfferedWaitsUntilNoInstallRuns) {
    offer("3.0.0");
    // Drops the UpdateAvailable alert that offer() raised, so an empty list below means that the
    // error raised none.
    shown.clear();
    // A release is still offered: the error alone raises no alert.
    test::runUntilDone(world.updater->check("ftp://example.invalid/feed.json", true));
    EXPECT_TRUE(shown.empty());
    // The error is held back, not lost: it stays in the updater.
    EXPECT_TRUE(world.updater->lastError().has_value());
}

TEST(RootControllerTest, AddSiteFromElsewhereLeavesAFlagTheNewScreenTakesOnce) {
    test::ShellWorld world;
    RootController controller(world.root());
    // A request can arrive in two ways: by signal, counted in posted, when the Sites screen
    // already shows, or as a flag that a screen takes while it is being built. Only one of them
    // may happen for a request, or it would be answered twice.
    int posted = 0;
    auto sitesScreen = controller.hooks().onAddSiteRequested([&] { ++posted; });
    std::vector<bool> takenWhileBuilding;
    controller.signalDestinationChanged().connect([&] {
        // The sites screen is built here, during the switch.
        takenWhileBuilding.push_back(controller.hooks().consumePendingAddSite());
        takenWhileBuilding.push_back(controller.hooks().consumePendingAddSite());
    });

    // This switches from another screen to Sites. The flag has to be set before the change is
    // announced, because the handler above takes it during the announcement: the first take gives
    // true and clears it, the second gives false.
    controller.addSite();
    EXPECT_EQ(controller.shownDestination(), Destination::Sites);
    EXPECT_EQ(takenWhileBuilding, (std::vector<bool>{true, false}));
    EXPECT_EQ(posted, 0);
    // Nothing lingers for a later sites screen.
    EXPECT_FALSE(controller.hooks().consumePendingAddSite());

    // Already on Sites: the screen that shows gets the request.
    controller.addSite();
    EXPECT_EQ(posted, 1);
    sitesScreen.disconnect();
}

TEST(RootControllerTest, NavigationOutlivingTheControllerDoesNothing) {
    test::ShellWorld world;
    WindowHooks kept;
    sigc::connection refresh;
    {
        RootController controller(world.root());
        // A copy, as a screen might keep one. It must not reach into the controller once that is
        // destroyed at the end of this scope.
        kept = controller.hooks();
        kept.navigate(Destination::History);
        EXPECT_EQ(kept.currentDestination(), Destination::History);
        refresh = kept.onRefreshPreview([] {});
        EXPECT_TRUE(refresh.connected());
    }
    kept.navigate(Destination::Sites);
    // No value, rather than a last known screen, tells a caller that the window is gone.
    EXPECT_EQ(kept.currentDestination(), std::nullopt);
    EXPECT_FALSE(kept.consumePendingAddSite());
    // A screen's subscription ends with the window; later ones and notices reach nothing.
    EXPECT_FALSE(refresh.connected());
    EXPECT_FALSE(kept.onAddSiteRequested([] {}).connected());
    EXPECT_FALSE(kept.onRefreshPreview([] {}).connected());
    kept.notice("Nobody hears this.");
    // The History stored while the controller lived is still there, so the later navigate to Sites
    // wrote nothing.
    EXPECT_EQ(world.preferences->string("shell.destination"), "History");
}

// New Chat through the window's hooks, from any screen: at once with nothing staged; with changes
// staged, only after the window's question is answered yes. A question left unanswered (or a
// window that cannot ask) changes nothing.
TEST(RootControllerTest, NewChatWithStagedChangesWaitsForTheAnswer) {
    test::ShellWorld world;
    RootController controller(world.root());
    std::vector<RootController::DiscardQuestion> asked;
    int started = 0;
    const WindowHooks& hooks = controller.hooks();

    // With nothing staged the callback has already run when startNewChat returns.
    hooks.startNewChat([&] { ++started; });
    EXPECT_EQ(started, 1);

    AgentEngineTestPeer::setPendingChanges(*world.engine, {PendingChange{}, PendingChange{}});
    hooks.startNewChat([&] { ++started; });
    EXPECT_EQ(started, 1) << "no window to ask in: nothing is dropped";

    // The questions are copied into asked, so start() can be called after the signal has returned,
    // as when a dialog is answered later.
    auto asking = controller.signalConfirmNewChat().connect(
        [&](const RootController::DiscardQuestion& question) { asked.push_back(question); });
    hooks.startNewChat([&] { ++started; });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].staged, 2u);
    EXPECT_EQ(RootController::discardHeading(asked[0].staged), "Discard 2 staged changes?");
    EXPECT_EQ(RootController::discardHeading(1), "Discard 1 staged change?");
    EXPECT_EQ(started, 1);
    // Calling start() is the answer yes. There is no call for no: leaving start() alone keeps the
    // staged changes and the chat.
    asked[0].start();
    EXPECT_EQ(started, 2);
    asking.disconnect();
}

// What the top bar and its popovers follow: each store change reaches exactly the signals of
// what it shows.
TEST(RootControllerTest, StoreChangesReachTheSignalsOfWhatTheyShow) {
    test::ShellWorld world;
    RootController controller(world.root());
    std::vector<std::string> heard;
    // Makes a handler that logs the name of its signal. The name is copied because the parameter
    // is gone when the signal fires, while heard is shared by all the handlers.
    auto note = [&](const char* name) { return [&heard, name] { heard.push_back(name); }; };
    std::vector<sigc::connection> connections{
        controller.bar().signalBarChanged().connect(note("bar")),
        controller.bar().signalSitesChanged().connect(note("sites")),
        controller.bar().signalSiteListChanged().connect(note("list")),
        controller.bar().signalModelChanged().connect(note("model")),
        controller.bar().signalRunChanged().connect(note("run")),
        controller.signalPreviewChanged().connect(note("preview")),
    };
    SiteWorkspace site;
    site.name = "Orchard";
    struct Case {
        const char* change;
        std::function<void()> make;
        std::vector<std::string> expected;
    };
    // The cases share one world and build on each other: the site added by the first is the one
    // made active by the second. The names are compared as a list, so the order in which the
    // signals fire is checked too, for instance "bar" before "list" before "sites".
    const Case cases[] = {
        {"a site added", [&] { world.settings->setWorkspaces({site}); }, {"bar", "list", "sites"}},
        {"the active site",
         [&] { world.settings->setActiveWorkspaceID(site.id); },
         {"bar", "sites"}},
        {"the model", [&] { world.settings->setModel("m"); }, {"bar", "model"}},
        {"the run state",
         [&] { AgentEngineTestPeer::setState(*world.engine, AgentState::Thinking); },
         {"bar", "run"}},
        {"a tool event",
         [&] { AgentEngineTestPeer::setLiveToolEvents(*world.engine, {ToolEvent{}}); },
         {"run"}},
        {"the preview flag", [&] { controller.setShowsPreview(false); }, {"preview"}},
        {"an unrelated preference", [&] { world.preferences->setBoolean("other", true); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        heard.clear();
        c.make();
        EXPECT_EQ(heard, c.expected);
    }
    // heard is declared after the controller and so destroyed before it; disconnecting first keeps
    // a late signal from writing to a dead list.
    for (auto& connection : connections) connection.disconnect();
}

TEST(RootControllerTest, ThePreviewFlagIsStoredOnlyWhenItChanges) {
    test::ShellWorld world;
    RootController controller(world.root());
    EXPECT_TRUE(controller.showsPreview());
    // A missing key means that no choice was made, which is different from a stored true; showing
    // the preview is the default in that case.
    EXPECT_EQ(world.preferences->boolean(RootController::kPreviewKey), std::nullopt);
    // Showing what already shows writes nothing.
    controller.setShowsPreview(true);
    EXPECT_EQ(world.preferences->boolean(RootController::kPreviewKey), std::nullopt);
    controller.setShowsPreview(false);
    EXPECT_FALSE(controller.showsPreview());
    EXPECT_EQ(world.preferences->boolean(RootController::kPreviewKey), false);
    // Without preferences the preview shows.
    RootController::Dependencies bare;
    EXPECT_TRUE(RootController(bare).showsPreview());
}

// A busy run is stopped without leaving the screen; where it ends depends on what is staged: Done
// with nothing, AwaitingApproval with two changes. Otherwise a new chat starts, which brings the
// engine to Idle and shows the Agent screen, unless staged changes call for the question first.
TEST(RootControllerTest, ThePrimaryActionStopsABusyRunElseStartsAChatOnTheAgent) {
    struct Case {
        AgentState state;
        std::size_t staged;
        AgentState after;
        Destination shown;
        bool asked;
    };
    const Case cases[] = {
        // Stopped: the run ends as it stands, its staged changes kept.
        {AgentState::Thinking, 0, AgentState::Done, Destination::CommandCenter, false},
        {AgentState::Committing, 2, AgentState::AwaitingApproval, Destination::CommandCenter,
         false},
        {AgentState::Done, 0, AgentState::Idle, Destination::Agent, false},
        {AgentState::AwaitingApproval, 1, AgentState::AwaitingApproval, Destination::CommandCenter,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.state)) + " with " + std::to_string(c.staged));
        // Each case gets a new world and controller, so each begins on the Command Center; an
        // expected CommandCenter therefore means that no navigation took place.
        test::ShellWorld world;
        RootController controller(world.root());
        bool asked = false;
        // The question is noted but never answered, so in the last case the state and the screen
        // must stay as they were.
        auto asking = controller.signalConfirmNewChat().connect(
            [&](const RootController::DiscardQuestion&) { asked = true; });
        AgentEngineTestPeer::setPendingChanges(*world.engine, std::vector<PendingChange>(c.staged));
        AgentEngineTestPeer::setState(*world.engine, c.state);
        controller.primaryAction();
        EXPECT_EQ(world.engine->state(), c.after);
        EXPECT_EQ(controller.shownDestination(), c.shown);
        EXPECT_EQ(asked, c.asked);
        asking.disconnect();
    }
}

TEST(RootControllerTest, SwitchingASiteChangesOnlyTheActiveSite) {
    test::ShellWorld world;
    RootController controller(world.root());
    SiteWorkspace first;
    first.name = "First";
    SiteWorkspace second;
    second.name = "Second";
    world.settings->setWorkspaces({first, second});
    // Leaves the starting screen first, so that a switch of site which also reset the destination
    // would show up below.
    controller.setDestination(Destination::History);
    controller.bar().switchSite(second.id);
    // One choice read in three places: the stored id, the id the bar reports and the active site
    // in its project control. All must agree after the switch.
    EXPECT_EQ(world.settings->activeWorkspaceID(), second.id);
    EXPECT_EQ(controller.bar().activeSiteID(), second.id);
    EXPECT_EQ(controller.bar().projectControl().active->id, second.id);
    EXPECT_EQ(controller.shownDestination(), Destination::History);
}

TEST(RootControllerTest, WindowRequestsReachOnlyTheScreensSubscribed) {
    test::ShellWorld world;
    RootController controller(world.root());
    // "Refresh Preview" reaches the screens subscribed at the time, and only them.
    int refreshed = 0;
    // Of the three refreshes only the middle one has a subscriber. This first one is not kept for
    // a screen that subscribes later, so the count ends at 1.
    controller.refreshPreview();
    auto preview = controller.hooks().onRefreshPreview([&] { ++refreshed; });
    controller.refreshPreview();
    preview.disconnect();
    controller.refreshPreview();
    EXPECT_EQ(refreshed, 1);

    // A screen's notice is the window's toast, shown for a while like an outcome.
    std::vector<std::pair<std::string, bool>> toasts;
    auto toasting = controller.signalToast().connect(
        [&](const std::string& text, bool lasting) { toasts.emplace_back(text, lasting); });
    controller.hooks().notice("Couldn't open it.");
    EXPECT_EQ(toasts, (std::vector<std::pair<std::string, bool>>{{"Couldn't open it.", true}}));
    toasting.disconnect();

    // The brief's prompt goes to the agent, which shows.
    controller.sendBriefToAgent("Fix the header");
    EXPECT_EQ(world.engine->prefilledPrompt(), "Fix the header");
    EXPECT_EQ(controller.shownDestination(), Destination::Agent);
}

TEST(RootControllerTest, AStoreErrorIsHandedOutOnceUntilItChanges) {
    test::ShellWorld world;
    RootController controller(world.root());
    EXPECT_TRUE(controller.takeStoreErrors().empty());
    // Makes the settings file's folder refuse writes, so that saving fails. Where that cannot be
    // arranged, the test is skipped, since no error would come.
    test::ReadOnlyFolder readOnly(world.dir.path());
    if (!readOnly.ready()) GTEST_SKIP() << "no read-only folder can be had here";
    int announced = 0;
    auto watch = controller.signalStoreErrors().connect([&] { ++announced; });
    world.settings->setModel("after");
    // flush asks for the save, but its failure may be announced later, hence the wait for the
    // signal.
    world.settings->flush();
    ASSERT_TRUE(test::spinUntil([&] { return announced > 0; }));
    ASSERT_TRUE(world.settings->lastError());
    // Taking the error marks it as handed out: the second call returns nothing although the
    // settings store still holds it.
    EXPECT_EQ(controller.takeStoreErrors(), std::vector<std::string>{*world.settings->lastError()});
    EXPECT_TRUE(controller.takeStoreErrors().empty());
    watch.disconnect();
}

TEST(RootControllerTest, WithoutStoresEveryReadHasItsEmptyValue) {
    // Default dependencies carry no stores, so the controller has to cope with each of them
    // missing.
    RootController::Dependencies bare;
    RootController controller(bare);
    EXPECT_FALSE(controller.updates().status().present);
    EXPECT_FALSE(controller.updates().prompt().has_value());
    // Nothing to write to: the calls change nothing and do not fail.
    controller.primaryAction();
    // Without sites the palette still has its destinations and fixed commands, so it is not empty
    // even here.
    EXPECT_FALSE(controller.paletteActions().empty());
}

}  // namespace
}  // namespace qv
