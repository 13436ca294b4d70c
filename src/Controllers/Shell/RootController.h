#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Controllers/Shared/WindowHooks.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Controllers/Shell/Destination.h"
#include "Controllers/Shell/TopBarState.h"
#include "Controllers/Shell/UpdateOffers.h"
#include "Models/AgentState.h"
#include "Models/NotificationSound.h"
#include "Models/ProviderInfo.h"
#include "Models/SiteWorkspace.h"
#include "Models/ToolEvent.h"
#include "Models/UpdateRelease.h"
#include "Platform/Core/Async.h"

namespace qv {

class AgentEngine;
class ConversationStore;
class OnDeviceModel;
class Preferences;
class SettingsStore;
class UpdateChecker;

// The window-wide state behind the root view that needs no widget: which of onboarding and the
// shell is shown, the destination with its stored form and the navigation it hands to every
// screen, the completion and error sounds and the add-site hand-off; and what the palette reads.
// What the top bar shows from the stores is its TopBarState, bar(); the update alerts are
// UpdateOffers, updates(). Main thread only. Its definitions: RootController.cpp (the gate, the
// destination, sounds, the new-chat question, store errors) and RootControllerCommands.cpp
// (VS Code, new chat, the preview switch, the palette).
class RootController {
public:
    static constexpr const char* kDestinationKey = "shell.destination";
    static constexpr const char* kPreviewKey = "workspace.previewVisible";

    struct Options {
        // Plays a run's completion or error sound; the application's player by default.
        std::function<void(NotificationSound)> playSound;
        std::chrono::milliseconds launchCheckDelay{2500};
    };

    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<AgentEngine> engine;
        std::shared_ptr<ConversationStore> conversations;
        std::shared_ptr<UpdateChecker> updater;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<OnDeviceModel> onDevice;
    };

    // Restores the stored destination at once, so the first frame already shows it.
    explicit RootController(Dependencies dependencies);
    RootController(Dependencies dependencies, Options options);
    ~RootController();
    RootController(const RootController&) = delete;
    RootController& operator=(const RootController&) = delete;

    // This window's navigation, new-chat question, commands and add-site hand-off for its
    // screens. They do nothing once the controller is gone.
    const WindowHooks& hooks() const { return hooks_; }

    // The view came on screen: starts the update check after launch.
    void appeared();

    // The update alerts and the check after launch.
    UpdateOffers& updates() { return updates_; }
    const UpdateOffers& updates() const { return updates_; }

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
    static std::optional<Destination> storedDestination(const Preferences* preferences);

    // "Add Website…" from anywhere: a shown sites screen gets the request at once through its
    // hooks; otherwise the window switches to Sites and the new screen takes the request while
    // it is built.
    void addSite();

    // New Chat: `start` runs at once without staged changes; with some, signalConfirmNewChat
    // asks first and `start` runs only when the user agrees. The hooks' new-chat question.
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

    // ---- Window-wide requests -----------------------------------------------------------
    // Reloads the preview on screen, if one subscribed through the hooks.
    void refreshPreview();
    // The debug brief's prompt goes to the agent, which the window then shows.
    void sendBriefToAgent(std::string prompt);
    // Opens the active site in VS Code; its progress and outcome come as toasts.
    void openActiveSiteInVSCode();
    // A notice for the window: its text, and whether it goes by itself.
    sigc::signal<void(const std::string&, bool)>& signalToast() { return toast_; }

    // ---- Store errors --------------------------------------------------------------------
    // A store's error that was not handed out yet, each at most once until it changes.
    std::vector<std::string> takeStoreErrors();
    sigc::signal<void()>& signalStoreErrors() { return storeErrors_; }

    // What the top bar and its popovers read and change.
    TopBarState& bar() { return bar_; }

    // The top bar's primary button: cancels a busy run, otherwise starts a new chat and shows it.
    void primaryAction();
    // New Chat from the palette: as the primary button when nothing runs.
    void newChatInAgent();
    // New Chat as Ctrl+N gives it: the destination stays.
    void newChatHere();

    // ---- Preview -----------------------------------------------------------------------------
    bool showsPreview() const;
    void setShowsPreview(bool value);
    sigc::signal<void()>& signalPreviewChanged() { return previewChanged_; }

    // ---- Palette -----------------------------------------------------------------------------
    std::vector<CommandPaletteModel::Action> paletteActions() const;

    // Whether the stop command can act: a chat pane on screen has a busy run.
    bool canStopRun() const { return static_cast<bool>(stopOffer_); }
    // Emitted with canStopRun() whenever it changes.
    sigc::signal<void(bool)>& signalCanStopRunChanged() { return canStopRunChanged_; }
    // Stops the run of the chat pane on screen; nothing without one.
    void stopRun();

private:
    void watchSettings();
    void watchEngine();
    void watchShell();
    void setStopOffer(std::function<void()> stop);

    Dependencies deps_;
    Options options_;
    TopBarState bar_;
    UpdateOffers updates_;
    WindowHooks hooks_;
    std::shared_ptr<RootController*> self_;
    std::optional<Destination> destination_;
    bool showsOnboarding_ = false;
    bool appeared_ = false;
    bool pendingAddSite_ = false;

    AgentState lastState_ = AgentState::Idle;

    sigc::signal<void()> gateChanged_;
    sigc::signal<void()> destinationChanged_;
    sigc::signal<void(const DiscardQuestion&)> confirmNewChat_;
    sigc::signal<void()> refreshPreview_;
    sigc::signal<void()> addSiteRequested_;
    std::function<void()> stopOffer_;
    sigc::signal<void(bool)> canStopRunChanged_;
    sigc::signal<void(const std::string&, bool)> toast_;
    sigc::signal<void()> storeErrors_;
    sigc::signal<void()> previewChanged_;
    std::optional<std::string> settingsError_;
    std::optional<std::string> conversationsError_;
    sigc::connection settingsConnection_;
    sigc::connection engineConnection_;
    std::vector<sigc::connection> shellConnections_;
};

}  // namespace qv
