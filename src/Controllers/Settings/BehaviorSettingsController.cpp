/*
 * Connects the behavior settings page with the settings store, the local bridge, the sync service
 * and the sound player. Setters write straight to the store and getters read it back, so no
 * setting is cached here. The page learns of changes by two signals: changed_ for any store
 * property and bridgeChanged_ for the bridge. The status lines are computed afresh from the
 * current state whenever they are asked for.
 */
#include "Controllers/Settings/BehaviorSettingsController.h"

#include <sigc++/adaptors/track_obj.h>

#include <charconv>

#include "Services/Bridge/LocalBridge.h"
#include "Services/Notifications/AudioNotificationPlayer.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Sync/CloudSyncService.h"

namespace qv {

BehaviorSettingsController::BehaviorSettingsController(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    // A caller may supply its own player; otherwise the real one is filled in here, because
    // previewSound calls deps_.play without testing it.
    if (!deps_.play) deps_.play = &AudioNotificationPlayer::play;
    deps_.settings->signalChanged().connect(
        sigc::track_obj([this](SettingsStore::Property) { changed_.emit(); }, *this));
    // The bridge may be absent at construction, but bridgeState(), tokenFile() and tokenToCopy()
    // dereference it and must be called only when there is one.
    if (deps_.bridge) {
        deps_.bridge->signalChanged().connect(
            sigc::track_obj([this] { bridgeChanged_.emit(); }, *this));
    }
}

bool BehaviorSettingsController::autoCommit() const { return deps_.settings->autoCommit(); }

ThemeMode BehaviorSettingsController::themeMode() const { return deps_.settings->themeMode(); }

bool BehaviorSettingsController::soundsEnabled() const {
    return deps_.settings->notificationSoundsEnabled();
}

NotificationSound BehaviorSettingsController::completionSound() const {
    return deps_.settings->completionSound();
}

NotificationSound BehaviorSettingsController::errorSound() const {
    return deps_.settings->errorSound();
}

bool BehaviorSettingsController::cloudSyncEnabled() const {
    return deps_.settings->cloudSyncEnabled();
}

bool BehaviorSettingsController::bridgeEnabled() const {
    return deps_.settings->localBridgeEnabled();
}

int BehaviorSettingsController::shownPort() const {
    return shownPort(deps_.settings->localBridgePort());
}

int BehaviorSettingsController::shownPort(std::int64_t stored) {
    // The limits are tested on the 64-bit value before the cast, so a large number can't wrap into
    // a plausible port: -5 shows as 0, 70000 as 65535, and 8080 as itself.
    return stored < 0 ? 0 : stored > 65535 ? 65535 : static_cast<int>(stored);
}

void BehaviorSettingsController::setAutoCommit(bool on) { deps_.settings->setAutoCommit(on); }

void BehaviorSettingsController::setThemeMode(ThemeMode mode) {
    deps_.settings->setThemeMode(mode);
}

void BehaviorSettingsController::setSoundsEnabled(bool on) {
    deps_.settings->setNotificationSoundsEnabled(on);
}

void BehaviorSettingsController::setCompletionSound(NotificationSound sound) {
    deps_.settings->setCompletionSound(sound);
}

void BehaviorSettingsController::setErrorSound(NotificationSound sound) {
    deps_.settings->setErrorSound(sound);
}

void BehaviorSettingsController::setBridgeEnabled(bool on) {
    // Only the setting is written here. While the switch is on and the bridge neither runs nor
    // reports an error, bridgeState gives Starting.
    deps_.settings->setLocalBridgeEnabled(on);
}

void BehaviorSettingsController::setBridgePort(std::int64_t port) {
    // The number is passed on as given; shownPort brings it into range on reading.
    deps_.settings->setLocalBridgePort(port);
}

std::string_view BehaviorSettingsController::themeFootnote(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::System:
            return "Follows this computer's appearance automatically.";
        case ThemeMode::Light:
            return "A bright, high-contrast workspace for daylight use.";
        case ThemeMode::Dark:
            return "A low-luminance workspace for dim environments.";
    }
    return "";
}

// The first match wins. A bridge that runs and has a port shows as Running even if the switch is
// already off or an older error remains. An error counts only while the switch is on, so turning
// it off shows Off instead of the last failure. Running without a port yet falls through to the
// switch and reads as Starting when that is on.
BridgeState BehaviorSettingsController::bridgeState(bool isRunning,
                                                    std::optional<std::uint16_t> port,
                                                    bool switchOn,
                                                    const std::optional<std::string>& lastError) {
    using Kind = BridgeState::Kind;
    if (isRunning && port) {
        // A 16-bit port has at most five digits (65535), so the buffer can't overflow. to_chars
        // writes no terminating zero, which is why the string is built from the two pointers.
        char digits[8];
        auto end = std::to_chars(digits, digits + sizeof digits, *port).ptr;
        return {Kind::Running,
                {"Listening on 127.0.0.1:" + std::string(digits, end) + " (loopback only)",
                 "lock.shield.fill", Theme::success}};
    }
    if (switchOn && lastError) {
        return {Kind::Failed, {*lastError, "xmark.octagon.fill", Theme::danger}};
    }
    if (switchOn) return {Kind::Starting, {"Starting\u2026", "hourglass", Theme::secondaryText}};
    return {Kind::Off, {"Off \u2014 no socket is open.", "power", Theme::secondaryText}};
}

BridgeState BehaviorSettingsController::bridgeState() const {
    const LocalBridge& bridge = *deps_.bridge;
    return bridgeState(bridge.isRunning(), bridge.port(), deps_.settings->localBridgeEnabled(),
                       bridge.lastError());
}

SettingsLine BehaviorSettingsController::syncStatus() const {
    const std::string folder = deps_.cloudSync->location().string();
    if (deps_.cloudSync->isSignedIn()) {
        return {"Using the sync folder at " + folder + ". Secrets (API keys, tokens) never sync.",
                "checkmark.circle.fill", Theme::success};
    }
    return {"No usable sync folder at " + folder + " \u2014 sync is inactive.",
            "exclamationmark.triangle.fill", Theme::warning};
}

std::optional<std::string> BehaviorSettingsController::portFootnote() const {
    // The hint concerns a bridge that is switched on; with the switch off there is nothing to
    // restart.
    if (!deps_.settings->localBridgeEnabled()) return std::nullopt;
    return "Restart the bridge to apply a new port.";
}

std::filesystem::path BehaviorSettingsController::tokenFile() const {
    return deps_.bridge->tokenFile();
}

std::string BehaviorSettingsController::previewLabel(NotificationSound sound) {
    return "Preview " + std::string(rawValue(sound)) + " sound";
}

void BehaviorSettingsController::setCloudSyncEnabled(bool on) {
    // The old value must be read before the write, since only a change from off to on pushes the
    // settings. Setting it to on again pushes nothing. The push comes after the write, so the
    // store it receives already has sync enabled.
    const bool wasOn = deps_.settings->cloudSyncEnabled();
    deps_.settings->setCloudSyncEnabled(on);
    if (on && !wasOn) deps_.cloudSync->push(*deps_.settings);
}

std::optional<std::string> BehaviorSettingsController::tokenToCopy() const {
    // The token is looked up in the bridge's folder on each call and not kept here, so a copy
    // taken earlier is never handed out again.
    return LocalBridge::readPublishedToken(deps_.bridge->folder());
}

void BehaviorSettingsController::previewSound(NotificationSound sound) { deps_.play(sound); }

// Plays the sound now chosen in the store. soundsEnabled isn't consulted, so a preview is
// requested even while notification sounds are off.
void BehaviorSettingsController::previewCompletionSound() { previewSound(completionSound()); }

void BehaviorSettingsController::previewErrorSound() { previewSound(errorSound()); }

}  // namespace qv
