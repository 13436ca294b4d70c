/*
 * Holds the window's shared state and passes changes on by signals between the settings, the agent
 * engine, the other stores and the screens. The constructor sets up the hooks, restores the stored
 * destination and then subscribes to the stores; the destructor cuts those subscriptions. The
 * hooks look up the controller through a shared handle at each call, whereas the store slots hold
 * a plain `this`. Navigation goes through setDestination(), which saves the choice before
 * announcing it, and addSite() relies on that announcement running its slots before it returns.
 */
#include "Controllers/Shell/RootController.h"

#include "Engine/AgentEngine.h"
#include "Platform/Core/Preferences.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Notifications/AudioNotificationPlayer.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

// Empty options mean the application's own sound player and a launch check delay of 2500 ms.
RootController::RootController(Dependencies dependencies)
    : RootController(std::move(dependencies), {}) {}

// Members are initialised in the order of their declaration, so deps_ and options_ must stay
// declared ahead of bar_ and updates_, which read them here.
RootController::RootController(Dependencies dependencies, Options options)
    : deps_(std::move(dependencies)),
      options_(std::move(options)),
      bar_({deps_.settings, deps_.engine, deps_.onDevice}),
      updates_(deps_.updater, deps_.settings, options_.launchCheckDelay),
      self_(std::make_shared<RootController*>(this)) {
    if (!options_.playSound) options_.playSound = &AudioNotificationPlayer::play;

    // Screens may hand the hooks to work that outlives this window; a weak handle makes their
    // navigation a no-op then instead of a dangling call.
    std::weak_ptr<RootController*> weak = self_;
    hooks_.destination = [weak]() -> std::optional<Destination> {
        auto self = weak.lock();
        return self ? (*self)->destination_ : std::nullopt;
    };
    hooks_.navigateTo = [weak](Destination to) {
        if (auto self = weak.lock()) (*self)->setDestination(to);
    };
    hooks_.takePendingAddSite = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        // The exchange clears the flag as it is read, so one request is taken by one screen; a
        // second call gets false.
        return std::exchange((*self)->pendingAddSite_, false);
    };
    hooks_.confirmNewChat = [weak](std::function<void()> start) {
        if (auto self = weak.lock()) (*self)->newChat(std::move(start));
    };
    hooks_.refreshPreviewRequests = [weak](std::function<void()> slot) {
        auto self = weak.lock();
        // With the controller gone the caller gets an empty connection, which it can still
        // disconnect without effect.
        return self ? (*self)->refreshPreview_.connect(std::move(slot)) : sigc::connection();
    };
    hooks_.addSiteRequests = [weak](std::function<void()> slot) {
        auto self = weak.lock();
        return self ? (*self)->addSiteRequested_.connect(std::move(slot)) : sigc::connection();
    };
    hooks_.offerStop = [weak](std::function<void()> stop) {
        if (auto self = weak.lock()) (*self)->setStopOffer(std::move(stop));
    };
    hooks_.showNotice = [weak](const std::string& text) {
        if (auto self = weak.lock()) (*self)->toast_.emit(text, true);
    };

    // A missing or unrecognised title falls back to the command center without being written back.
    // The member is set directly, so no change is announced.
    destination_ = storedDestination(deps_.preferences.get()).value_or(Destination::CommandCenter);
    watchSettings();
    watchEngine();
    watchShell();
}

// The store slots capture `this`, and the stores are shared and may live on, so they must be
// disconnected before the members go. Resetting self_ makes every later lock() in the hooks fail.
RootController::~RootController() {
    settingsConnection_.disconnect();
    engineConnection_.disconnect();
    for (auto& connection : shellConnections_) connection.disconnect();
    self_.reset();
}

// Only the first call schedules the check; afterwards a change of the onboarding gate can restart
// the wait.
void RootController::appeared() {
    if (appeared_) return;
    appeared_ = true;
    updates_.scheduleLaunchCheck();
}

void RootController::watchShell() {
    if (deps_.preferences) {
        shellConnections_.push_back(
            deps_.preferences->signalChanged().connect([this](const std::string& key) {
                // The signal reports whichever key changed, so the others are filtered out here.
                if (key == kPreviewKey) previewChanged_.emit();
            }));
    }
    if (deps_.settings) {
        shellConnections_.push_back(
            deps_.settings->signalError().connect([this] { storeErrors_.emit(); }));
    }
    if (deps_.conversations) {
        shellConnections_.push_back(
            deps_.conversations->signalError().connect([this] { storeErrors_.emit(); }));
    }
}

void RootController::watchSettings() {
    if (!deps_.settings) return;
    // Read before subscribing, so that the first announcement has a value to be compared with.
    showsOnboarding_ = !deps_.settings->hasCompletedOnboarding();
    settingsConnection_ =
        deps_.settings->signalChanged().connect([this](SettingsStore::Property p) {
            if (p != SettingsStore::Property::HasCompletedOnboarding) return;
            const bool onboarding = !deps_.settings->hasCompletedOnboarding();
            if (onboarding == showsOnboarding_) return;
            showsOnboarding_ = onboarding;
            // Only a real change restarts the wait before the check.
            if (appeared_) updates_.scheduleLaunchCheck();
            // Emitted after the member is updated, so a slot that calls showsOnboarding() sees the
            // new value.
            gateChanged_.emit();
        });
}

void RootController::watchEngine() {
    if (!deps_.engine) return;
    // Taking the engine's present state as the start keeps a run already under way from looking
    // like a change out of Idle.
    lastState_ = deps_.engine->state();
    engineConnection_ = deps_.engine->signalChanged().connect([this](AgentEngine::Property p) {
        if (p != AgentEngine::Property::State) return;
        const AgentState now = deps_.engine->state();
        // Recorded ahead of the early return, so the remembered state stays in step even when no
        // sound can be chosen.
        const AgentState before = std::exchange(lastState_, now);
        if (before == now || !deps_.settings) return;
        const auto& s = *deps_.settings;
        if (auto sound = soundFor(before, now, s.notificationSoundsEnabled(), s.completionSound(),
                                  s.errorSound())) {
            options_.playSound(*sound);
        }
    });
}

std::optional<NotificationSound> RootController::soundFor(AgentState from, AgentState to,
                                                          bool soundsEnabled,
                                                          NotificationSound completion,
                                                          NotificationSound error) {
    if (!soundsEnabled || !isBusy(from)) return std::nullopt;
    // Waiting for approval counts as a completion, as the run then needs the user. A busy run that
    // goes to Idle matches neither test and stays silent.
    if (to == AgentState::AwaitingApproval || to == AgentState::Done) return completion;
    if (to == AgentState::Failed) return error;
    return std::nullopt;
}

void RootController::newChat(std::function<void()> start) {
    // Calling an empty std::function would throw, so it is turned away first.
    if (!start) return;
    const std::size_t staged = deps_.engine ? deps_.engine->pendingChanges().size() : 0;
    // Unapproved edits are never lost to one click; with none there is nothing to ask.
    if (staged == 0 || confirmNewChat_.empty()) {
        // With staged changes and no slot connected nobody can answer, so `start` is dropped and
        // the changes are left alone.
        if (staged == 0) start();
        return;
    }
    // The question is a temporary passed by reference; a slot that answers later must keep its own
    // copy.
    confirmNewChat_.emit(DiscardQuestion{staged, std::move(start)});
}

std::string RootController::discardHeading(std::size_t staged) {
    return "Discard " + std::to_string(staged) +
           (staged == 1 ? " staged change?" : " staged changes?");
}

// No preferences, no stored value and an unknown title all give none; the caller picks the
// fallback.
std::optional<Destination> RootController::storedDestination(const Preferences* preferences) {
    if (!preferences) return std::nullopt;
    auto stored = preferences->string(kDestinationKey);
    return stored ? destinationFromTitle(*stored) : std::nullopt;
}

void RootController::setDestination(Destination destination) {
    const bool changed = destination_ != destination;
    destination_ = destination;
    if (deps_.preferences) {
        const std::string stored(title(destination));
        // Checked apart from `changed`: after a start on the fallback, choosing the command center
        // changes nothing on screen but still has to store its title. A title already stored is
        // not written again.
        if (deps_.preferences->string(kDestinationKey) != stored) {
            deps_.preferences->setString(kDestinationKey, stored);
        }
    }
    // Comes last, so slots find the new destination both in the member and in the preferences.
    if (changed) destinationChanged_.emit();
}

void RootController::addSite() {
    if (shownDestination() == Destination::Sites) {
        addSiteRequested_.emit();
        return;
    }
    // A request posted now would reach no screen: the sites screen does not exist yet. It is
    // built during the switch and takes the flag then; an untaken flag must not linger.
    pendingAddSite_ = true;
    // The slots of signalDestinationChanged() run inside this call, and takePendingAddSite can
    // answer true only during it. Deferring the building of the screen would lose the request.
    setDestination(Destination::Sites);
    pendingAddSite_ = false;
}

std::vector<std::string> RootController::takeStoreErrors() {
    std::vector<std::string> fresh;
    // `shown` is the store's last known error, cleared ones included. If successive calls find A,
    // A, none and A, they hand out A, nothing, nothing and A again, because the cleared error
    // reset the memory.
    auto take = [&fresh](std::optional<std::string>& shown, std::optional<std::string> now) {
        if (now == shown) return;
        shown = std::move(now);
        if (shown) fresh.push_back(*shown);
    };
    if (deps_.settings) take(settingsError_, deps_.settings->lastError());
    // Each store has its own memory, so the same text from both is handed out twice.
    if (deps_.conversations) take(conversationsError_, deps_.conversations->lastError());
    return fresh;
}

}  // namespace qv
