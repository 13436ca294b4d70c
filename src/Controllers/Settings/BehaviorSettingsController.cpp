#include "Controllers/Settings/BehaviorSettingsController.h"

#include <sigc++/adaptors/track_obj.h>

#include <charconv>

#include "Services/Bridge/LocalBridge.h"
#include "Services/Notifications/AudioNotificationPlayer.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Sync/CloudSyncService.h"

namespace qv {

BehaviorSettingsController::BehaviorSettingsController(Services services)
    : services_(std::move(services)) {
    if (!services_.play) services_.play = &AudioNotificationPlayer::play;
    if (services_.bridge) {
        services_.bridge->signalChanged().connect(
            sigc::track_obj([this] { bridgeChanged_.emit(); }, *this));
    }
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

BridgeState BehaviorSettingsController::bridgeState(bool isRunning,
                                                    std::optional<std::uint16_t> port,
                                                    bool switchOn,
                                                    const std::optional<std::string>& lastError) {
    using Kind = BridgeState::Kind;
    if (isRunning && port) {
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
    const LocalBridge& bridge = *services_.bridge;
    return bridgeState(bridge.isRunning(), bridge.port(), services_.settings->localBridgeEnabled(),
                       bridge.lastError());
}

SettingsLine BehaviorSettingsController::syncStatus() const {
    const std::string folder = services_.cloudSync->location().string();
    if (services_.cloudSync->isSignedIn()) {
        return {"Using the sync folder at " + folder + ". Secrets (API keys, tokens) never sync.",
                "checkmark.circle.fill", Theme::success};
    }
    return {"No usable sync folder at " + folder + " \u2014 sync is inactive.",
            "exclamationmark.triangle.fill", Theme::warning};
}

std::optional<std::string> BehaviorSettingsController::portFootnote() const {
    if (!services_.settings->localBridgeEnabled()) return std::nullopt;
    return "Restart the bridge to apply a new port.";
}

std::filesystem::path BehaviorSettingsController::tokenFile() const {
    return services_.bridge->tokenFile();
}

std::string BehaviorSettingsController::previewLabel(NotificationSound sound) {
    return "Preview " + std::string(rawValue(sound)) + " sound";
}

void BehaviorSettingsController::setCloudSyncEnabled(bool on) {
    const bool wasOn = services_.settings->cloudSyncEnabled();
    services_.settings->setCloudSyncEnabled(on);
    if (on && !wasOn) services_.cloudSync->push(*services_.settings);
}

std::optional<std::string> BehaviorSettingsController::tokenToCopy() const {
    return LocalBridge::readPublishedToken(services_.bridge->folder());
}

void BehaviorSettingsController::previewSound(NotificationSound sound) { services_.play(sound); }

}  // namespace qv
