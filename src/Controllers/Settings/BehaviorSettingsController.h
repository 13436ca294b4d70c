#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Controllers/Settings/SettingsLine.h"
#include "Models/NotificationSound.h"
#include "Models/ThemeMode.h"

namespace qv {

class CloudSyncService;
class LocalBridge;
class SettingsStore;

// Which of the bridge's four states the Behavior tab shows, and its status line.
struct BridgeState {
    enum class Kind { Running, Failed, Starting, Off };
    Kind kind = Kind::Off;
    SettingsLine line;

    bool operator==(const BridgeState&) const = default;
};

// The Behavior tab: its settings, the texts worked out from them, the bridge and the sync folder,
// and the tab's few actions. Main thread only.
class BehaviorSettingsController : public sigc::trackable {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<CloudSyncService> cloudSync;
        std::shared_ptr<LocalBridge> bridge;
        // Plays a sound; the notification player unless a test says otherwise.
        std::function<void(NotificationSound)> play;
    };

    explicit BehaviorSettingsController(Dependencies dependencies);
    BehaviorSettingsController(const BehaviorSettingsController&) = delete;
    BehaviorSettingsController& operator=(const BehaviorSettingsController&) = delete;

    bool autoCommit() const;
    ThemeMode themeMode() const;
    bool soundsEnabled() const;
    NotificationSound completionSound() const;
    NotificationSound errorSound() const;
    bool cloudSyncEnabled() const;
    bool bridgeEnabled() const;
    // The stored port clamped to what a port can be, 0 meaning any; nothing is written back.
    int shownPort() const;
    static int shownPort(std::int64_t stored);

    void setAutoCommit(bool on);
    void setThemeMode(ThemeMode mode);
    void setSoundsEnabled(bool on);
    void setCompletionSound(NotificationSound sound);
    void setErrorSound(NotificationSound sound);
    void setBridgeEnabled(bool on);
    void setBridgePort(std::int64_t port);

    static std::string_view themeFootnote(ThemeMode mode);
    // The first matching case: running with a port, then an error while the switch is on, then
    // starting, else off.
    static BridgeState bridgeState(bool isRunning, std::optional<std::uint16_t> port, bool switchOn,
                                   const std::optional<std::string>& lastError);
    BridgeState bridgeState() const;
    // Whether the sync folder can be used, asked afresh on each call.
    SettingsLine syncStatus() const;
    // Present only while the bridge switch is on.
    std::optional<std::string> portFootnote() const;
    // The token file's full path.
    std::filesystem::path tokenFile() const;
    // "Preview Glass sound" and so on.
    static std::string previewLabel(NotificationSound sound);

    // Sets the sync switch; turning it on pushes the settings once, at once.
    void setCloudSyncEnabled(bool on);
    // The bridge's published token, or none when its file cannot be read.
    std::optional<std::string> tokenToCopy() const;
    void previewSound(NotificationSound sound);
    // Each preview plays the sound its row shows at the moment it is pressed.
    void previewCompletionSound();
    void previewErrorSound();

    // A setting changed.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // The bridge's published state changed.
    sigc::signal<void()>& signalBridgeChanged() { return bridgeChanged_; }

private:
    Dependencies deps_;
    sigc::signal<void()> changed_;
    sigc::signal<void()> bridgeChanged_;
};

}  // namespace qv
