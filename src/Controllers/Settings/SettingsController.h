#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Models/NotificationSound.h"

namespace qv {

class AboutSettingsController;
class BehaviorSettingsController;
class CloudSyncService;
class GitHubAccountsController;
class HttpClient;
class LocalBridge;
class OnDeviceModel;
class OnDeviceSettingsController;
class ProviderSettingsController;
class SettingsStore;
class UpdateChecker;

// The settings window's services, kept for as long as the window lives, and the maker of each
// tab's controller. A tab gets a fresh controller each time it is shown. Main thread only.
class SettingsController {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<UpdateChecker> updater;
        std::shared_ptr<CloudSyncService> cloudSync;
        std::shared_ptr<LocalBridge> bridge;
        std::shared_ptr<OnDeviceModel> onDevice;
        std::shared_ptr<HttpClient> http;
        // The GitHub REST root the whole run uses (a loopback fake under test).
        std::string gitHubBaseURL;
    };

    explicit SettingsController(Dependencies dependencies);

    std::shared_ptr<GitHubAccountsController> gitHubAccounts() const;
    std::shared_ptr<ProviderSettingsController> provider() const;
    // `play` plays a sound preview; the notification player when empty.
    std::shared_ptr<BehaviorSettingsController> behavior(
        std::function<void(NotificationSound)> play = {}) const;
    std::shared_ptr<OnDeviceSettingsController> onDevice() const;
    std::shared_ptr<AboutSettingsController> about() const;

private:
    Dependencies deps_;
};

}  // namespace qv
