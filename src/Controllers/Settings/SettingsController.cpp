#include "Controllers/Settings/SettingsController.h"

#include "Controllers/ScreenContext.h"
#include "Controllers/Settings/AboutSettingsController.h"
#include "Controllers/Settings/BehaviorSettingsController.h"
#include "Controllers/Settings/GitHubAccountsController.h"
#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "Controllers/Settings/ProviderSettingsController.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

SettingsController::SettingsController(const ScreenContext& context)
    : settings_(context.settings),
      updater_(context.updater),
      cloudSync_(context.cloudSync),
      bridge_(context.bridge),
      onDevice_(context.onDevice),
      http_(context.http),
      gitHubBaseURL_(context.gitHubBaseURL) {}

std::shared_ptr<GitHubAccountsController> SettingsController::gitHubAccounts() const {
    return GitHubAccountsController::create({settings_, http_, gitHubBaseURL_});
}

std::shared_ptr<ProviderSettingsController> SettingsController::provider() const {
    return ProviderSettingsController::create(settings_, onDevice_);
}

std::shared_ptr<BehaviorSettingsController> SettingsController::behavior(
    std::function<void(NotificationSound)> play) const {
    return std::make_shared<BehaviorSettingsController>(
        BehaviorSettingsController::Services{settings_, cloudSync_, bridge_, std::move(play)});
}

std::shared_ptr<OnDeviceSettingsController> SettingsController::onDevice() const {
    return std::make_shared<OnDeviceSettingsController>(settings_, onDevice_);
}

std::shared_ptr<AboutSettingsController> SettingsController::about(
    std::function<void(const std::string&)> openURL) const {
    return std::make_shared<AboutSettingsController>(AboutSettingsController::Services{
        settings_, updater_, updater_ ? updater_->builtInFeedURL() : std::string(),
        std::move(openURL)});
}

}  // namespace qv
