#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Controllers/ScreenContext.h"
#include "Controllers/Shell/Destination.h"
#include "Models/AgentState.h"
#include "Models/NotificationSound.h"
#include "Platform/Core/Async.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

// The window-wide state behind the root view that needs no widget: which of onboarding and the
// shell is shown, the destination with its stored form and the navigation it hands to every
// screen, the completion and error sounds, when the update alerts show, the update check after
// launch and the add-site hand-off. Main thread only.
class RootController {
public:
    static constexpr const char* kDestinationKey = "shell.destination";

    struct Options {
        // Plays a run's completion or error sound; the application's player by default.
        std::function<void(NotificationSound)> playSound;
        std::chrono::milliseconds launchCheckDelay{2500};
    };

    enum class Alert { UpdateAvailable, UpToDate, UpdateError };

    // Restores the stored destination at once, so the first frame already shows it.
    explicit RootController(ScreenContext context);
    RootController(ScreenContext context, Options options);
    ~RootController();
    RootController(const RootController&) = delete;
    RootController& operator=(const RootController&) = delete;

    // The context for the screens, with this window's navigation installed. Its navigation
    // does nothing once the controller is gone.
    const ScreenContext& context() const { return context_; }

    // The view came on screen: starts the update check after launch.
    void appeared();

    bool showsOnboarding() const { return showsOnboarding_; }
    // Emitted when the onboarding flag really changes (the store announces equal values too).
    sigc::signal<void()>& signalGateChanged() { return gateChanged_; }

    std::optional<Destination> destination() const { return destination_; }
    // None reads as the command center.
    Destination shownDestination() const {
        return destination_.value_or(Destination::CommandCenter);
    }
    // Stores the title; emits signalDestinationChanged only for another destination.
    void setDestination(Destination destination);
    sigc::signal<void()>& signalDestinationChanged() { return destinationChanged_; }

    // The stored title parsed exactly; none for anything else.
    static std::optional<Destination> storedDestination(const ScreenContext& context);

    // "Add Website…" from anywhere: a shown sites screen gets the request at once; otherwise
    // the window switches to Sites and the new screen takes the request while it is built.
    void addSite();

    // Alerts: emitted when one should show; the view calls dismissed() when it closes with its
    // cancel answer, which writes that answer to the updater.
    sigc::signal<void(Alert)>& signalAlert() { return alert_; }
    bool alertShown(Alert alert) const;
    void alertClosed(Alert alert);
    void dismissed(Alert alert);
    // "Install & Relaunch": installs the offered release. An install refused before it starts
    // reports its error like one that failed on the way.
    void installUpdate();

    // New Chat: `start` runs at once without staged changes; with some, signalConfirmNewChat
    // asks first and `start` runs only when the user agrees. Installed in the context too.
    void newChat(std::function<void()> start);
    struct DiscardQuestion {
        std::size_t staged = 0;
        std::function<void()> start;
    };
    sigc::signal<void(const DiscardQuestion&)>& signalConfirmNewChat() { return confirmNewChat_; }
    // "Discard 2 staged changes?"
    static std::string discardHeading(std::size_t staged);
    static constexpr const char* kDiscardBody =
        "Starting a new chat drops the changes the agent staged. They have not been committed.";
    static constexpr const char* kDiscardTitle = "Discard";
    static constexpr const char* kKeepTitle = "Cancel";

    // The sound a change of the run state plays, if any: only a change out of a busy state,
    // and only with sounds on.
    static std::optional<NotificationSound> soundFor(AgentState from, AgentState to,
                                                     bool soundsEnabled,
                                                     NotificationSound completion,
                                                     NotificationSound error);

    bool launchCheckPending() const { return launchCheck_.pending(); }

private:
    void watchSettings();
    void watchEngine();
    void watchUpdater();
    void scheduleLaunchCheck();
    void show(Alert alert);

    ScreenContext context_;
    Options options_;
    std::shared_ptr<RootController*> self_;
    std::optional<Destination> destination_;
    bool showsOnboarding_ = false;
    bool appeared_ = false;
    bool pendingAddSite_ = false;

    AgentState lastState_ = AgentState::Idle;
    std::optional<UpdateChecker::Release> lastAvailable_;
    std::optional<std::string> lastError_;
    bool lastUpToDate_ = false;
    bool lastInstalling_ = false;
    bool installRequested_ = false;
    bool showsAvailable_ = false;
    bool showsUpToDate_ = false;
    bool showsError_ = false;
    TimeoutSource launchCheck_;

    sigc::signal<void()> gateChanged_;
    sigc::signal<void()> destinationChanged_;
    sigc::signal<void(Alert)> alert_;
    sigc::signal<void(const DiscardQuestion&)> confirmNewChat_;
    sigc::connection settingsConnection_;
    sigc::connection engineConnection_;
    sigc::connection updaterConnection_;
};

}  // namespace qv
