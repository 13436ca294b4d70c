#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Controllers/Shell/UpdatePrompt.h"
#include "Models/UpdateRelease.h"
#include "Platform/Core/TimeoutSource.h"

namespace qv {

class SettingsStore;
class UpdateChecker;

// The update alerts of a window: when each shows and what it says, the answers written back to
// the updater, the install, and the check after launch. Main thread only.
class UpdateOffers {
public:
    enum class Alert { UpdateAvailable, UpToDate, UpdateError };

    struct Status {
        bool present = false;
        bool checking = false;
        bool installing = false;
        // From 0 to 1 while installing.
        double installProgress = 0;
        std::optional<std::string> availableVersion;
    };

    // Without an updater there is nothing to offer and nothing to check.
    UpdateOffers(std::shared_ptr<UpdateChecker> updater, std::shared_ptr<SettingsStore> settings,
                 std::chrono::milliseconds launchCheckDelay);
    ~UpdateOffers();
    UpdateOffers(const UpdateOffers&) = delete;
    UpdateOffers& operator=(const UpdateOffers&) = delete;

    // (Re)starts the wait before the check after launch; only once onboarding is done.
    void scheduleLaunchCheck();
    bool launchCheckPending() const { return launchCheck_.pending(); }

    // Emitted when an alert should show; the view calls dismissed() when it closes with its
    // cancel answer, which writes that answer to the updater.
    sigc::signal<void(Alert)>& signalAlert() { return alert_; }
    bool alertShown(Alert alert) const;
    void alertClosed(Alert alert);
    void dismissed(Alert alert);
    // "Install & Relaunch": installs the offered release. An install refused before it starts
    // reports its error like one that failed on the way.
    void installUpdate();

    Status status() const;
    // Every change of the updater's state.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // What the alerts say; none without an updater or without an offered release.
    std::optional<UpdatePrompt> prompt() const;
    std::string upToDateMessage() const;
    std::string errorText() const;
    // The error alert's heading: a failed check, or a failed install of a release it found.
    const char* errorHeading() const;
    // The offered release's page, only when a browser may be handed it.
    std::optional<std::string> downloadURL() const;

private:
    void watch();
    void show(Alert alert);

    std::shared_ptr<UpdateChecker> updater_;
    std::shared_ptr<SettingsStore> settings_;
    std::chrono::milliseconds launchCheckDelay_;
    std::optional<UpdateRelease> lastAvailable_;
    std::optional<std::string> lastError_;
    bool lastUpToDate_ = false;
    bool lastInstalling_ = false;
    bool installRequested_ = false;
    bool showsAvailable_ = false;
    bool showsUpToDate_ = false;
    bool showsError_ = false;
    bool errorFromInstall_ = false;
    TimeoutSource launchCheck_;
    sigc::signal<void(Alert)> alert_;
    sigc::signal<void()> changed_;
    sigc::connection updaterConnection_;
};

}  // namespace qv
