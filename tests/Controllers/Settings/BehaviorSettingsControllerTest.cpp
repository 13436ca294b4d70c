/*
 * Checks the Behavior settings: the local bridge and its token, cloud sync, notification sounds,
 * and the plain controls that write one setting. The controller sits between the SettingsStore,
 * which holds the values, and the bridge and sync services, whose state it turns into lines of
 * text. The tests act through the controller or directly on the store, then compare both sides and
 * count the signals. Sounds go to a list instead of a speaker, and files live in a temporary
 * folder.
 */
#include "Controllers/Settings/BehaviorSettingsController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "Platform/Core/Files.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Sync/CloudSyncService.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

class BehaviorSettingsControllerTest : public ::testing::Test {
protected:
    // The bridge is given its own folder, where its token file will appear, and is not started
    // here. Tests that need it listening call start() themselves.
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(
            dir / "settings.json",
            std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
            dir / "production" / "settings.json");
        fs::create_directories(dir / "bridge");
        bridge = std::make_shared<LocalBridge>(dir / "bridge");
    }

    // Builds a controller over the given sync store. Each call replaces the fixture's sync
    // service, so after a second call the member belongs to the newest controller. The last
    // dependency is the sound player, which here just records what it was asked to play.
    BehaviorSettingsController make(std::shared_ptr<KeyValueSync> store) {
        sync = std::make_shared<CloudSyncService>(std::move(store));
        return BehaviorSettingsController(
            {settings, sync, bridge, [this](NotificationSound s) { played.push_back(s); }});
    }

    test::TempDir dir;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<LocalBridge> bridge;
    std::shared_ptr<CloudSyncService> sync;
    std::vector<NotificationSound> played;
};

// The cases are tried in order. A running bridge with a port is Running, whatever the switch or an
// old error says. Next, with the switch on, an error means Failed and no error means Starting.
// What remains, with the switch off, is Off, and a leftover error is not shown. A running bridge
// without a port yet cannot name its address, so it counts as Starting.
TEST_F(BehaviorSettingsControllerTest, BridgeStateTakesTheFirstMatchingCase) {
    using Kind = BridgeState::Kind;
    struct Case {
        const char* name;
        bool running;
        std::optional<std::uint16_t> port;
        bool switchOn;
        std::optional<std::string> error;
        Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"listening", true, 49200, true, std::nullopt, Kind::Running,
         "Listening on 127.0.0.1:49200 (loopback only)"},
        {"still running with the switch off", true, 65000, false, "old", Kind::Running,
         "Listening on 127.0.0.1:65000 (loopback only)"},
        {"failed to start", false, std::nullopt, true, "Address already in use", Kind::Failed,
         "Address already in use"},
        {"running but no port yet", true, std::nullopt, true, std::nullopt, Kind::Starting,
         "Starting\u2026"},
        {"starting", false, std::nullopt, true, std::nullopt, Kind::Starting, "Starting\u2026"},
        {"off, an old error ignored", false, std::nullopt, false, "Address already in use",
         Kind::Off, "Off \u2014 no socket is open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeState state =
            BehaviorSettingsController::bridgeState(c.running, c.port, c.switchOn, c.error);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.line.text, c.text);
        // Whatever the state, the line carries a symbol.
        EXPECT_TRUE(state.line.symbol.has_value());
    }
}

TEST_F(BehaviorSettingsControllerTest, TheLiveBridgeAndItsToken) {
    auto controller = make(std::make_shared<InMemoryKeyValueSync>());
    int changes = 0;
    controller.signalBridgeChanged().connect([&] { ++changes; });
    EXPECT_EQ(controller.bridgeState().kind, BridgeState::Kind::Off);
    EXPECT_EQ(controller.tokenToCopy(), std::nullopt);
    EXPECT_EQ(controller.portFootnote(), std::nullopt);

    // This writes the setting and nothing more. In this fixture nothing starts the bridge in
    // response, so the state rests at Starting until start() is called below.
    settings->setLocalBridgeEnabled(true);
    EXPECT_EQ(controller.bridgeState().kind, BridgeState::Kind::Starting);
    EXPECT_EQ(controller.portFootnote(), "Restart the bridge to apply a new port.");
    // Port 0 is the usual way to ask the system for any free port, which keeps parallel runs from
    // colliding. The expected text below therefore reads the number back from the bridge.
    bridge->start(0);
    // Its token file is written on a worker.
    ASSERT_TRUE(test::spinUntil([&] { return bridge->published(); }));
    EXPECT_GT(changes, 0);
    BridgeState state = controller.bridgeState();
    EXPECT_EQ(state.kind, BridgeState::Kind::Running);
    EXPECT_EQ(state.line.text,
              "Listening on 127.0.0.1:" + std::to_string(*bridge->port()) + " (loopback only)");
    EXPECT_EQ(controller.tokenFile(), dir / "bridge" / "bridge.token");
    EXPECT_EQ(controller.tokenToCopy(), bridge->token());
    bridge->stop();
    // The setting is still on, yet a stopped bridge has no token to offer: copying depends on the
    // bridge, not on the switch.
    EXPECT_EQ(controller.tokenToCopy(), std::nullopt);
}

// The push belongs to the controller's own switch going from off to on. Writes made straight to
// the store cause none, and neither does setting true twice or switching off, so the count goes 0,
// 1 and stays at 1.
TEST_F(BehaviorSettingsControllerTest, SwitchingSyncOnPushesOnce) {
    auto kv = std::make_shared<InMemoryKeyValueSync>();
    auto controller = make(kv);
    settings->setCloudSyncEnabled(true);  // already on when the tab opens: nothing
    settings->setCloudSyncEnabled(false);
    EXPECT_EQ(kv->writes(), 0);

    controller.setCloudSyncEnabled(true);
    EXPECT_EQ(kv->writes(), 1);
    controller.setCloudSyncEnabled(true);
    controller.setCloudSyncEnabled(false);
    EXPECT_EQ(kv->writes(), 1);
    EXPECT_FALSE(settings->cloudSyncEnabled());
}

TEST_F(BehaviorSettingsControllerTest, SyncStatusNamesTheFolder) {
    fs::create_directories(dir / "Sync");
    // Owner-only access is set explicitly, so the result does not hang on the umask of the test
    // run.
    fs::permissions(dir / "Sync", fs::perms(0700));
    auto usable = make(std::make_shared<FolderKeyValueSync>(dir / "Sync"));
    SettingsLine line = usable.syncStatus();
    EXPECT_EQ(line.text, "Using the sync folder at " + (dir / "Sync").string() +
                             ". Secrets (API keys, tokens) never sync.");
    EXPECT_EQ(line.tint, Theme::success);

    // This folder was not created, so the status must warn and name the path the user has to look
    // at. The line turns from the success tint to the warning tint.
    auto missing = make(std::make_shared<FolderKeyValueSync>(dir / "missing"));
    line = missing.syncStatus();
    EXPECT_EQ(line.text, "No usable sync folder at " + (dir / "missing").string() +
                             " \u2014 sync is inactive.");
    EXPECT_EQ(line.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(line.tint, Theme::warning);
}

TEST_F(BehaviorSettingsControllerTest, PreviewPlaysTheSoundAsked) {
    auto controller = make(std::make_shared<InMemoryKeyValueSync>());
    controller.previewSound(NotificationSound::Submarine);
    EXPECT_EQ(played, std::vector<NotificationSound>{NotificationSound::Submarine});
    EXPECT_EQ(BehaviorSettingsController::previewLabel(NotificationSound::Submarine),
              "Preview Submarine sound");
    EXPECT_EQ(BehaviorSettingsController::themeFootnote(ThemeMode::Dark),
              "A low-luminance workspace for dim environments.");
}

// Runs each setter and checks three things: the store took the value, the controller reads it
// back, and a change signal was sent. The rows share one controller and one store, so what a row
// writes is still there for the later rows and for the previews at the end.
TEST_F(BehaviorSettingsControllerTest, EachControlWritesItsSettingAndReadsItBack) {
    auto controller = make(std::make_shared<InMemoryKeyValueSync>());
    int changes = 0;
    controller.signalChanged().connect([&] { ++changes; });
    struct Case {
        const char* name;
        std::function<void()> act;
        // What the store holds and what the controller reads, each true once the write landed.
        std::function<bool()> stored;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"auto-commit", [&] { controller.setAutoCommit(true); },
         [&] { return settings->autoCommit(); }, [&] { return controller.autoCommit(); }},
        {"appearance", [&] { controller.setThemeMode(ThemeMode::Dark); },
         [&] { return settings->themeMode() == ThemeMode::Dark; },
         [&] { return controller.themeMode() == ThemeMode::Dark; }},
        {"sounds", [&] { controller.setSoundsEnabled(false); },
         [&] { return !settings->notificationSoundsEnabled(); },
         [&] { return !controller.soundsEnabled(); }},
        {"completion sound", [&] { controller.setCompletionSound(NotificationSound::Glass); },
         [&] { return settings->completionSound() == NotificationSound::Glass; },
         [&] { return controller.completionSound() == NotificationSound::Glass; }},
        {"error sound", [&] { controller.setErrorSound(NotificationSound::Submarine); },
         [&] { return settings->errorSound() == NotificationSound::Submarine; },
         [&] { return controller.errorSound() == NotificationSound::Submarine; }},
        {"bridge", [&] { controller.setBridgeEnabled(true); },
         [&] { return settings->localBridgeEnabled(); },
         [&] { return controller.bridgeEnabled(); }},
        {"port", [&] { controller.setBridgePort(49200); },
         [&] { return settings->localBridgePort() == 49200; },
         [&] { return controller.shownPort() == 49200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value must differ from its target beforehand. Otherwise a setter that does nothing
        // would pass, so a row whose target equals the default fails here.
        ASSERT_FALSE(c.stored());
        // Taken anew for each row, so signals from earlier rows cannot satisfy the check.
        const int before = changes;
        c.act();
        EXPECT_TRUE(c.stored());
        EXPECT_TRUE(c.read());
        EXPECT_GT(changes, before);
    }
    // The previews play what their rows show now, not what they showed when the tab opened.
    controller.previewCompletionSound();
    controller.previewErrorSound();
    // The "sounds" row has switched notification sounds off by now, and the previews play all the
    // same.
    EXPECT_EQ(played, (std::vector<NotificationSound>{NotificationSound::Glass,
                                                      NotificationSound::Submarine}));
}

// The shown port is held within 0 to 65535, while the store keeps the number it was given: 65536
// shows as 65535 and -1 as 0.
TEST_F(BehaviorSettingsControllerTest, ThePortShowsClampedAndStaysAsStored) {
    // The stored side is 64 bits wide so that 9'000'000'000, which does not fit in 32 bits, can be
    // tried.
    const std::pair<std::int64_t, int> cases[] = {
        {-1, 0}, {0, 0}, {1, 1}, {65535, 65535}, {65536, 65535}, {9'000'000'000, 65535}};
    auto controller = make(std::make_shared<InMemoryKeyValueSync>());
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        settings->setLocalBridgePort(stored);
        EXPECT_EQ(controller.shownPort(), shown);
        // Read after shownPort(), to prove that showing the port does not write the clamped value
        // back.
        EXPECT_EQ(settings->localBridgePort(), stored);
    }
}

}  // namespace
}  // namespace qv
