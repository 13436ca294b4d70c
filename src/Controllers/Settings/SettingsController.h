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
struct ScreenContext;

// The settings window's services, kept for as long as the window lives, and the maker of each
// tab's controller. A tab gets a fresh controller each time it is shown. Main thread only.
class SettingsController {
public:
    explicit SettingsController(const ScreenContext& context);

    std::shared_ptr<GitHubAccountsController> gitHubAccounts() const;
    std::shared_ptr<ProviderSettingsController> provider() const;
    // `play` plays a sound preview; the notification player when empty.
    std::shared_ptr<BehaviorSettingsController> behavior(
        std::function<void(NotificationSound)> play = {}) const;
    std::shared_ptr<OnDeviceSettingsController> onDevice() const;
    // `openURL` opens a release's download address; the desktop's handler when empty.
    std::shared_ptr<AboutSettingsController> about(
        std::function<void(const std::string&)> openURL = {}) const;

private:
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<UpdateChecker> updater_;
    std::shared_ptr<CloudSyncService> cloudSync_;
    std::shared_ptr<LocalBridge> bridge_;
    std::shared_ptr<OnDeviceModel> onDevice_;
    std::shared_ptr<HttpClient> http_;
    std::string gitHubBaseURL_;
};

}  // namespace qv
