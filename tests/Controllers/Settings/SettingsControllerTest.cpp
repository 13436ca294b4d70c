#include "Controllers/Settings/SettingsController.h"

#include <gtest/gtest.h>

#include <memory>

#include "Controllers/Settings/AboutSettingsController.h"
#include "Controllers/Settings/BehaviorSettingsController.h"
#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "Controllers/Settings/ProviderSettingsController.h"
#include "Controllers/Settings/StatedOnDeviceModel.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Sync/CloudSyncService.h"
#include "Services/Update/UpdateChecker.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

// Each tab's controller works over the window's own services, and each showing of a tab gets a
// controller of its own.
TEST(SettingsControllerTest, EachTabsControllerUsesTheWindowsServices) {
    // Declared first, so the folder outlives the services that keep files in it.
    test::TempDir dir;
    SettingsController::Dependencies deps;
    deps.settings = std::make_shared<SettingsStore>(
        dir / "settings.json", std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
        dir / "production" / "settings.json");
    deps.http = std::make_shared<HttpClient>();
    UpdateChecker::Environment environment;
    environment.http = deps.http;
    environment.currentVersion = "2.3.4";
    environment.cachesFolder = dir / "caches";
    environment.privateTempFolder = dir / "private";
    environment.builtInFeedURL = "https://updates.example.org/qv-update.json";
    deps.updater = std::make_shared<UpdateChecker>(environment);
    // The folder is made before the bridge is given it; the behavior tab must later report a token
    // file directly inside.
    std::filesystem::create_directories(dir / "bridge");
    deps.bridge = std::make_shared<LocalBridge>(dir / "bridge");
    deps.cloudSync = std::make_shared<CloudSyncService>(std::make_shared<InMemoryKeyValueSync>());
    // Kept under its concrete type as well, because the count of searches is not part of the
    // OnDeviceModel interface.
    auto model = std::make_shared<test::StatedOnDeviceModel>(
        OnDeviceStatus{.availability = OnDeviceAvailability::Available});
    deps.onDevice = model;
    // A loopback address, so a request to it would not leave this machine.
    deps.gitHubBaseURL = "http://127.0.0.1:9/api";
    const auto settings = std::make_shared<SettingsController>(deps);

    auto about = settings->about();
    EXPECT_EQ(about->versionText(), "Version 2.3.4");
    EXPECT_EQ(about->placeholder(), environment.builtInFeedURL);

    auto provider = settings->provider();
    EXPECT_EQ(provider->onDeviceStatus(),
              on_device_texts::providerStatus(OnDeviceAvailability::Available));
    // The first controller is still held here, so the second cannot reuse its address and the
    // pointers differ only if the objects do.
    EXPECT_NE(provider, settings->provider());

    auto onDevice = settings->onDevice();
    EXPECT_TRUE(onDevice->canChangePreference());
    onDevice->opened();
    EXPECT_EQ(model->looks, 1);

    std::vector<NotificationSound> played;
    // The caller supplies the way to play a sound, which lets the test record the request and stay
    // silent.
    auto behavior = settings->behavior([&](NotificationSound sound) { played.push_back(sound); });
    EXPECT_EQ(behavior->tokenFile().parent_path(), dir / "bridge");
    behavior->previewErrorSound();
    // The expected sound is read from the store, so the check does not depend on which one is the
    // default.
    EXPECT_EQ(played, std::vector<NotificationSound>{deps.settings->errorSound()});
    behavior->setAutoCommit(true);
    EXPECT_TRUE(deps.settings->autoCommit());
}

}  // namespace
}  // namespace qv
