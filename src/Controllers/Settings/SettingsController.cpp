/*
 * Builds the controller behind each settings tab on demand. Every method picks the services it
 * needs out of `deps_` and hands them to a new controller. None of them keeps what it returns, so
 * two calls give two separate controllers working on the same shared services.
 */
#include "Controllers/Settings/SettingsController.h"

#include "Controllers/Settings/AboutSettingsController.h"
#include "Controllers/Settings/BehaviorSettingsController.h"
#include "Controllers/Settings/GitHubAccountsController.h"
#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "Controllers/Settings/ProviderSettingsController.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

SettingsController::SettingsController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {}

std::shared_ptr<GitHubAccountsController> SettingsController::gitHubAccounts() const {
    return GitHubAccountsController::create({deps_.settings, deps_.http, deps_.gitHubBaseURL});
}

// `create` is the only way in: the controller's constructor is private, so std::make_shared could
// not reach it.
std::shared_ptr<ProviderSettingsController> SettingsController::provider() const {
    return ProviderSettingsController::create(
        {.settings = deps_.settings, .onDevice = deps_.onDevice});
}

std::shared_ptr<BehaviorSettingsController> SettingsController::behavior(
    std::function<void(NotificationSound)> play) const {
    // An empty `play` is passed on as it is; no fallback is chosen here.
    return std::make_shared<BehaviorSettingsController>(BehaviorSettingsController::Dependencies{
        deps_.settings, deps_.cloudSync, deps_.bridge, std::move(play)});
}

std::shared_ptr<OnDeviceSettingsController> SettingsController::onDevice() const {
    return std::make_shared<OnDeviceSettingsController>(OnDeviceSettingsController::Dependencies{
        .settings = deps_.settings, .onDevice = deps_.onDevice});
}

std::shared_ptr<AboutSettingsController> SettingsController::about() const {
    // The updater may be null, and the feed address is then an empty string.
    return std::make_shared<AboutSettingsController>(AboutSettingsController::Dependencies{
        deps_.settings, deps_.updater,
        deps_.updater ? deps_.updater->builtInFeedURL() : std::string()});
}

}  // namespace qv
