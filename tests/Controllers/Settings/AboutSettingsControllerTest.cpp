/*
 * Checks the update part of the About settings: which releases may be installed or downloaded, the
 * texts about the update feed, and how a check moves through its states. The fixture joins a real
 * SettingsStore and UpdateChecker in a temporary folder with a fake feed server. A test queues a
 * feed answer, points the feed setting at the server, calls check() and then runs the main loop
 * until canCheck() is true again. Addresses the controller asks to open are collected in a list,
 * so no browser is involved.
 */
#include "Controllers/Settings/AboutSettingsController.h"

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

using test::FakeResponse;

// 64 characters is the length of a SHA-256 digest in hex, and 'a' is a valid hex digit, so this
// passes as a well-formed checksum.
const std::string kSha(64, 'a');

class AboutSettingsControllerTest : public ::testing::Test {
protected:
    // Secrets stay in memory and the paths lie under the temporary folder, so a run leaves the
    // user's own settings and keyring alone. The current version 1.0.0 is what the versions
    // offered by the feed are compared with: 1.1.0 is newer, 1.0.0 is up to date.
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(
            dir / "settings.json",
            std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
            dir / "production" / "settings.json");
        UpdateChecker::Environment environment;
        environment.http = std::make_shared<HttpClient>();
        environment.currentVersion = "1.0.0";
        environment.cachesFolder = dir / "caches";
        environment.privateTempFolder = dir / "tmp";
        updater = std::make_shared<UpdateChecker>(environment);
    }

    // Takes the address of the built-in feed, where an empty string means that the build has none.
    // The handler captures the fixture, so a controller must not outlive it; the tests keep theirs
    // in local variables, which go first.
    std::unique_ptr<AboutSettingsController> make(std::string builtIn) {
        auto controller = std::make_unique<AboutSettingsController>(
            AboutSettingsController::Dependencies{settings, updater, std::move(builtIn)});
        controller->signalOpenRequested().connect(
            [this](const std::string& url) { opened.push_back(url); });
        return controller;
    }

    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<UpdateChecker> updater;
    test::FakeServer feed;
    // Addresses the controller asked to open, in the order of the requests.
    std::vector<std::string> opened;
};

TEST_F(AboutSettingsControllerTest, WhichButtonsARelease) {
    struct Case {
        const char* url;
        std::string sha;
        bool canSelfInstall;
        bool install;
        bool download;
    };
    const Case cases[] = {
        {"https://example.com/Quorvane-1.1.0.ZIP", kSha, true, true, true},
        {"https://example.com/Quorvane-1.1.0.zip", kSha, false, false, true},
        {"https://example.com/Quorvane-1.1.0.dmg", kSha, true, false, true},
        {"https://example.com/Quorvane-1.1.0.zip", std::string(63, 'a'), true, false, true},
        {"https://example.com/Quorvane-1.1.0.zip", std::string(64, 'g'), true, false, true},
        {"http://127.0.0.1:8000/Quorvane.zip", kSha, true, true, true},
        {"http://example.com/Quorvane.zip", kSha, true, true, false},
        {"javascript:alert(1)//.zip", kSha, true, true, false},
        {"file:///etc/passwd", kSha, true, false, false},
        {"not a url", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UpdateChecker::Release release{"1.1.0", c.url, "", c.sha};
        EXPECT_EQ(AboutSettingsController::installable(release, c.canSelfInstall), c.install);
        EXPECT_EQ(AboutSettingsController::downloadable(release), c.download);
    }
}

TEST_F(AboutSettingsControllerTest, FeedTextsWithAndWithoutABuiltInFeed) {
    auto noneHeld = make("");
    auto& none = *noneHeld;
    EXPECT_EQ(none.placeholder(), "");
    EXPECT_EQ(none.feedNote(), "No built-in update feed in this build.");
    // Without a built-in feed the help must not mention one, since there would be nothing to fall
    // back on.
    EXPECT_EQ(none.helpMessage().find("built-in"), std::string::npos);
    EXPECT_EQ(none.versionText(), "Version 1.0.0");

    auto builtInHeld = make("https://updates.example.org/quorvane/qv-update.json");
    auto& builtIn = *builtInHeld;
    EXPECT_EQ(builtIn.placeholder(), "https://updates.example.org/quorvane/qv-update.json");
    EXPECT_EQ(builtIn.feedNote(), "Using https://updates.example.org/quorvane/qv-update.json");
    EXPECT_EQ(builtIn.helpMessage(),
              "Leave this blank to use the built-in feed at updates.example.org. Override only if "
              "you host your own JSON: "
              "{\"version\":\"1.1.0\",\"url\":\"\u2026zip\",\"sha256\":\"\u2026\",\"notes\":"
              "\"\u2026\"}. The app checks once shortly after launch and whenever you choose "
              "Check for Updates \u2014 it never polls in the background. Install verifies the "
              "ZIP checksum, replaces this app, and relaunches.");
    // The two help texts share their ending, so the built-in feed merely adds words in front of
    // the common part.
    EXPECT_TRUE(builtIn.helpMessage().ends_with(none.helpMessage()));

    // An override made of blanks counts as none, so the note about the built-in feed stays. A real
    // override makes the note disappear.
    settings->setUpdateFeedURL(" \t ");
    EXPECT_TRUE(builtIn.feedNote().has_value());
    settings->setUpdateFeedURL("https://mine.example/qv-update.json");
    EXPECT_EQ(builtIn.feedNote(), std::nullopt);
}

// Walks one controller through Nothing, Release, UpToDate and Failed. The order matters, because
// each check starts from the state and the open failure that the steps before it left behind.
TEST_F(AboutSettingsControllerTest, CheckShowsTheCheckersStateAndDownloadOpensTheRelease) {
    auto controllerHeld = make("");
    auto& controller = *controllerHeld;
    using State = AboutSettingsController::UpdateState;
    EXPECT_EQ(controller.updateState(), State::Nothing);
    EXPECT_EQ(controller.checkTitle(), "Check");

    FakeResponse newer = FakeResponse::json(
        200,
        "{\"version\":\"1.1.0\",\"url\":\"https://example.com/q.zip\",\"notes\":\"Fixes\","
        "\"sha256\":\"" +
            kSha + "\"}");
    // The delay keeps the first check running long enough for the busy title and the ignored
    // second press to be seen. An immediate answer could end the check before them.
    newer.delay = std::chrono::milliseconds(50);
    feed.enqueue(newer);
    settings->setUpdateFeedURL(feed.url("/qv-update.json"));
    controller.check();
    EXPECT_FALSE(controller.canCheck());
    EXPECT_EQ(controller.checkTitle(), "\u2026");
    controller.check();  // a second press while checking starts nothing
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    // One request for two presses proves that the second did not reach the feed.
    EXPECT_EQ(feed.requests().size(), 1u);
    EXPECT_EQ(controller.updateState(), State::Release);
    controller.download();
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/q.zip"});
    // The page could not open it: the failure shows until the next download or check.
    EXPECT_EQ(controller.openFailure(), std::nullopt);
    controller.openFailed("No browser.");
    EXPECT_EQ(controller.openFailure(), "No browser.");
    controller.download();
    EXPECT_EQ(controller.openFailure(), std::nullopt);
    EXPECT_EQ(opened.size(), 2u);
    // Set once more so that the next check has a failure to clear; the download above already
    // removed the first one.
    controller.openFailed("No browser.");

    feed.enqueue(FakeResponse::json(200, "{\"version\":\"1.0.0\"}"));
    controller.check();
    // Read before the main loop runs again, so it is check() itself that clears the failure, not
    // the answer.
    EXPECT_EQ(controller.openFailure(), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    EXPECT_EQ(controller.updateState(), State::UpToDate);

    // A server error is a failed check, and its text is kept by the updater as the last error.
    feed.enqueue(FakeResponse::json(500, "{}"));
    controller.check();
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    EXPECT_EQ(controller.updateState(), State::Failed);
    EXPECT_EQ(updater->lastError(), "Feed request failed.");
}

// The checker still reports version 2.0.0 as a release; it is the controller that declines to act
// on its address. The test therefore asserts the Release state first, as download() and install()
// doing nothing would prove little without a release at hand.
TEST_F(AboutSettingsControllerTest, ARiskyDownloadAddressIsNeverOpened) {
    auto controllerHeld = make("");
    auto& controller = *controllerHeld;
    feed.enqueue(FakeResponse::json(
        200, "{\"version\":\"2.0.0\",\"url\":\"javascript:alert(1)\",\"notes\":\"\",\"sha256\":\"" +
                 kSha + "\"}"));
    settings->setUpdateFeedURL(feed.url("/qv-update.json"));
    controller.check();
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    ASSERT_EQ(controller.updateState(), AboutSettingsController::UpdateState::Release);
    controller.download();
    controller.install();  // not installable: nothing starts
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(updater->installing());
}

// Counts change signals to show when the page is told to redraw: for the feed setting and for a
// check, but not for unrelated settings.
TEST_F(AboutSettingsControllerTest, TheFeedSettingAndWhatThePageIsToldOf) {
    auto controllerHeld = make("");
    auto& controller = *controllerHeld;
    int changes = 0;
    controller.signalChanged().connect([&] { ++changes; });
    controller.setFeedURL(feed.url("/qv-update.json"));
    EXPECT_EQ(settings->updateFeedURL(), feed.url("/qv-update.json"));
    EXPECT_EQ(controller.feedURL(), settings->updateFeedURL());
    // Exactly one signal for one write. A second would make the page redraw twice for a single
    // edit.
    EXPECT_EQ(changes, 1);
    // Other settings are none of the tab's business.
    settings->setAutoCommit(true);
    EXPECT_EQ(changes, 1);

    feed.enqueue(FakeResponse::json(
        200,
        "{\"version\":\"1.1.0\",\"url\":\"https://example.com/q.zip\",\"notes\":\"\","
        "\"sha256\":\"" +
            kSha + "\"}"));
    controller.check();
    // The main loop has not run since check() was called, so this signal announces the busy state
    // rather than the result.
    EXPECT_GT(changes, 1);
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    ASSERT_TRUE(controller.release().has_value());
    EXPECT_EQ(controller.release()->version, "1.1.0");
    // This copy cannot replace itself: only the download is offered.
    EXPECT_FALSE(controller.installOffered());
    EXPECT_TRUE(controller.downloadOffered());
    EXPECT_FALSE(controller.installing());
    EXPECT_EQ(controller.failure(), "");

    feed.enqueue(FakeResponse::json(500, "{}"));
    controller.check();
    ASSERT_TRUE(test::spinUntil([&] { return controller.canCheck(); }));
    // The updater's error text reaches the page through failure(), which was empty after the
    // successful check.
    EXPECT_EQ(controller.failure(), "Feed request failed.");
}

}  // namespace
}  // namespace qv
