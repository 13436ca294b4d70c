#include "Controllers/Shell/RootController.h"

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Sites/ActiveSite.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "Engine/AgentEngine.h"
#include "Models/ProviderCatalog.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/Task.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Notifications/AudioNotificationPlayer.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

RootController::RootController(ScreenContext context) : RootController(std::move(context), {}) {}

RootController::RootController(ScreenContext context, Options options)
    : context_(std::move(context)),
      options_(std::move(options)),
      self_(std::make_shared<RootController*>(this)) {
    if (!options_.playSound) options_.playSound = &AudioNotificationPlayer::play;

    // Screens may hand the context to work that outlives this window; a weak handle makes their
    // navigation a no-op then instead of a dangling call.
    std::weak_ptr<RootController*> weak = self_;
    context_.destination = [weak]() -> std::optional<Destination> {
        auto self = weak.lock();
        return self ? (*self)->destination_ : std::nullopt;
    };
    context_.navigateTo = [weak](Destination to) {
        if (auto self = weak.lock()) (*self)->setDestination(to);
    };
    context_.takePendingAddSite = [weak] {
        auto self = weak.lock();
        if (!self) return false;
        return std::exchange((*self)->pendingAddSite_, false);
    };

    context_.confirmNewChat = [weak](std::function<void()> start) {
        if (auto self = weak.lock()) (*self)->newChat(std::move(start));
    };

    destination_ = storedDestination(context_).value_or(Destination::CommandCenter);
    watchSettings();
    watchEngine();
    watchUpdater();
    watchShell();
}

RootController::~RootController() {
    launchCheck_.cancel();
    settingsConnection_.disconnect();
    engineConnection_.disconnect();
    updaterConnection_.disconnect();
    for (auto& connection : shellConnections_) connection.disconnect();
    self_.reset();
}

void RootController::watchSettings() {
    if (!context_.settings) return;
    showsOnboarding_ = !context_.settings->hasCompletedOnboarding();
    settingsConnection_ =
        context_.settings->signalChanged().connect([this](SettingsStore::Property p) {
            if (p != SettingsStore::Property::HasCompletedOnboarding) return;
            const bool onboarding = !context_.settings->hasCompletedOnboarding();
            if (onboarding == showsOnboarding_) return;
            showsOnboarding_ = onboarding;
            // Only a real change restarts the wait before the check.
            if (appeared_) scheduleLaunchCheck();
            gateChanged_.emit();
        });
}

void RootController::watchEngine() {
    if (!context_.engine) return;
    lastState_ = context_.engine->state();
    engineConnection_ = context_.engine->signalChanged().connect([this](AgentEngine::Property p) {
        if (p != AgentEngine::Property::State) return;
        const AgentState now = context_.engine->state();
        const AgentState before = std::exchange(lastState_, now);
        if (before == now || !context_.settings) return;
        const auto& s = *context_.settings;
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
    if (to == AgentState::AwaitingApproval || to == AgentState::Done) return completion;
    if (to == AgentState::Failed) return error;
    return std::nullopt;
}

void RootController::watchUpdater() {
    if (!context_.updater) return;
    const UpdateChecker& u = *context_.updater;
    lastAvailable_ = u.available();
    lastError_ = u.lastError();
    lastUpToDate_ = u.upToDate();
    lastInstalling_ = u.installing();
    updaterConnection_ = context_.updater->signalChanged().connect([this] {
        const UpdateChecker& updater = *context_.updater;
        // The updater announces every write, equal values too: compare with what was seen.
        const bool newRelease = updater.available() && updater.available() != lastAvailable_;
        const bool newError = updater.lastError() && updater.lastError() != lastError_;
        const bool nowUpToDate = updater.upToDate() && !lastUpToDate_;
        const bool installEnded = (lastInstalling_ || installRequested_) && !updater.installing();
        installRequested_ = false;
        lastAvailable_ = updater.available();
        lastError_ = updater.lastError();
        lastUpToDate_ = updater.upToDate();
        lastInstalling_ = updater.installing();

        if (newRelease) show(Alert::UpdateAvailable);
        if (newError && !updater.available() && !updater.installing()) show(Alert::UpdateError);
        // A failed install leaves its error while the release is still offered; it is shown
        // once the install has ended rather than swallowed.
        if (installEnded && updater.lastError() && !showsError_) show(Alert::UpdateError);
        if (nowUpToDate) show(Alert::UpToDate);
    });
}

void RootController::show(Alert alert) {
    bool& shown = alert == Alert::UpdateAvailable ? showsAvailable_
                  : alert == Alert::UpToDate      ? showsUpToDate_
                                                  : showsError_;
    shown = true;
    alert_.emit(alert);
}

bool RootController::alertShown(Alert alert) const {
    switch (alert) {
        case Alert::UpdateAvailable:
            return showsAvailable_;
        case Alert::UpToDate:
            return showsUpToDate_;
        case Alert::UpdateError:
            return showsError_;
    }
    return false;
}

void RootController::alertClosed(Alert alert) {
    switch (alert) {
        case Alert::UpdateAvailable:
            showsAvailable_ = false;
            break;
        case Alert::UpToDate:
            showsUpToDate_ = false;
            break;
        case Alert::UpdateError:
            showsError_ = false;
            break;
    }
}

void RootController::dismissed(Alert alert) {
    alertClosed(alert);
    if (!context_.updater) return;
    switch (alert) {
        case Alert::UpdateAvailable:
            context_.updater->dismissAvailable();
            break;
        case Alert::UpToDate:
            context_.updater->clearUpToDate();
            break;
        case Alert::UpdateError:
            context_.updater->clearLastError();
            break;
    }
}

void RootController::newChat(std::function<void()> start) {
    if (!start) return;
    const std::size_t staged = context_.engine ? context_.engine->pendingChanges().size() : 0;
    // Unapproved edits are never lost to one click; with none there is nothing to ask.
    if (staged == 0 || confirmNewChat_.empty()) {
        if (staged == 0) start();
        return;
    }
    confirmNewChat_.emit(DiscardQuestion{staged, std::move(start)});
}

std::string RootController::discardHeading(std::size_t staged) {
    return "Discard " + std::to_string(staged) +
           (staged == 1 ? " staged change?" : " staged changes?");
}

void RootController::installUpdate() {
    if (!context_.updater || !context_.updater->available() || context_.updater->installing()) {
        return;
    }
    installRequested_ = true;
    detach(context_.updater->installAndRelaunch(*context_.updater->available()));
    installRequested_ = false;
}

void RootController::appeared() {
    if (appeared_) return;
    appeared_ = true;
    scheduleLaunchCheck();
}

void RootController::scheduleLaunchCheck() {
    // A cancelled wait starts nothing; only a completed one checks.
    launchCheck_.cancel();
    if (!context_.settings || !context_.updater || !context_.settings->hasCompletedOnboarding()) {
        return;
    }
    launchCheck_ = TimeoutSource(options_.launchCheckDelay, [this] {
        detach(context_.updater->check(context_.settings->updateFeedURL(), false));
    });
}

std::optional<Destination> RootController::storedDestination(const ScreenContext& context) {
    if (!context.preferences) return std::nullopt;
    auto stored = context.preferences->string(kDestinationKey);
    return stored ? destinationFromTitle(*stored) : std::nullopt;
}

void RootController::setDestination(Destination destination) {
    const bool changed = destination_ != destination;
    destination_ = destination;
    if (context_.preferences) {
        const std::string stored(title(destination));
        if (context_.preferences->string(kDestinationKey) != stored) {
            context_.preferences->setString(kDestinationKey, stored);
        }
    }
    if (changed) destinationChanged_.emit();
}

void RootController::addSite() {
    if (shownDestination() == Destination::Sites) {
        if (context_.notifications) context_.notifications->requestAddSite.emit();
        return;
    }
    // A request posted now would reach no screen: the sites screen does not exist yet. It is
    // built during the switch and takes the flag then; an untaken flag must not linger.
    pendingAddSite_ = true;
    setDestination(Destination::Sites);
    pendingAddSite_ = false;
}

void RootController::watchShell() {
    if (context_.settings) {
        shellConnections_.push_back(
            context_.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                switch (p) {
                    case P::Workspaces:
                    case P::ActiveWorkspaceID:
                    case P::ReadyWorkspaceIDs:
                        barChanged_.emit();
                        if (p == P::Workspaces) siteListChanged_.emit();
                        sitesChanged_.emit();
                        break;
                    case P::ProviderID:
                    case P::Model:
                    case P::PreferOnDevice:
                    case P::PairedProviderIDs:
                    case P::CustomBaseURL:
                        barChanged_.emit();
                        modelChanged_.emit();
                        break;
                    default:
                        break;
                }
            }));
    }
    if (context_.engine) {
        shellConnections_.push_back(
            context_.engine->signalChanged().connect([this](AgentEngine::Property p) {
                using P = AgentEngine::Property;
                if (p == P::State || p == P::PendingChanges) barChanged_.emit();
                if (p == P::State || p == P::PendingChanges || p == P::LiveToolEvents ||
                    p == P::LastError) {
                    runChanged_.emit();
                }
            }));
    }
    if (context_.preferences) {
        shellConnections_.push_back(
            context_.preferences->signalChanged().connect([this](const std::string& key) {
                if (key == kPreviewKey) previewChanged_.emit();
            }));
    }
    if (context_.updater) {
        shellConnections_.push_back(
            context_.updater->signalChanged().connect([this] { updaterChanged_.emit(); }));
    }
    if (context_.settings) {
        shellConnections_.push_back(
            context_.settings->signalError().connect([this] { storeErrors_.emit(); }));
    }
    if (context_.conversations) {
        shellConnections_.push_back(
            context_.conversations->signalError().connect([this] { storeErrors_.emit(); }));
    }
    if (AppNotifications* hub = context_.notifications) {
        shellConnections_.push_back(
            hub->requestDebug.connect([this] { sheetRequested_.emit(Sheet::DebugBrief); }));
        shellConnections_.push_back(hub->requestConversations.connect(
            [this] { sheetRequested_.emit(Sheet::Conversations); }));
        shellConnections_.push_back(
            hub->requestPalette.connect([this] { sheetRequested_.emit(Sheet::Palette); }));
        shellConnections_.push_back(
            hub->openInVSCode.connect([this] { openActiveSiteInVSCode(); }));
    }
}

void RootController::request(Sheet sheet) {
    AppNotifications* hub = context_.notifications;
    if (!hub) return;
    switch (sheet) {
        case Sheet::DebugBrief:
            hub->requestDebug.emit();
            break;
        case Sheet::Conversations:
            hub->requestConversations.emit();
            break;
        case Sheet::Palette:
            hub->requestPalette.emit();
            break;
    }
}

void RootController::requestOpenInVSCode() {
    if (context_.notifications) context_.notifications->openInVSCode.emit();
}

void RootController::sendBriefToAgent(std::string prompt) {
    if (context_.engine) context_.engine->setPrefilledPrompt(std::move(prompt));
    setDestination(Destination::Agent);
}

void RootController::openActiveSiteInVSCode() {
    if (!context_.settings) return;
    OpenInVSCode::openActiveSite(
        OpenInVSCode::Dependencies::standard(context_.settings),
        [weak = std::weak_ptr<RootController*>(self_)](const std::string& status) {
            auto self = weak.lock();
            if (!self) return;
            // The local copy may take a while: its notice stays until the outcome replaces it.
            (*self)->toast_.emit(status, status != OpenInVSCode::kPreparing);
        });
}

std::vector<std::string> RootController::takeStoreErrors() {
    std::vector<std::string> fresh;
    auto take = [&fresh](std::optional<std::string>& shown, std::optional<std::string> now) {
        if (now == shown) return;
        shown = std::move(now);
        if (shown) fresh.push_back(*shown);
    };
    if (context_.settings) take(settingsError_, context_.settings->lastError());
    if (context_.conversations) take(conversationsError_, context_.conversations->lastError());
    return fresh;
}

const std::vector<SiteWorkspace>& RootController::sites() const {
    static const std::vector<SiteWorkspace> none;
    return context_.settings ? context_.settings->workspaces() : none;
}

std::optional<Uuid> RootController::activeSiteID() const {
    return context_.settings ? context_.settings->activeWorkspaceID() : std::nullopt;
}

std::set<Uuid> RootController::readySiteIDs() const {
    return context_.settings ? context_.settings->readyWorkspaceIDs() : std::set<Uuid>{};
}

void RootController::switchSite(const Uuid& id) {
    if (context_.settings) ActiveSite::choose(*context_.settings, id);
}

ProjectControlModel RootController::projectControl() const {
    return context_.settings ? ProjectControlModel::from(*context_.settings)
                             : ProjectControlModel{};
}

ModelSelection RootController::modelSelection() const {
    return context_.settings ? ModelSelection::current(*context_.settings) : ModelSelection{};
}

std::string RootController::currentProviderID() const {
    return context_.settings ? ModelSelection::effectiveProviderID(*context_.settings) : "";
}

std::vector<ProviderInfo> RootController::pairedProviders() const {
    if (!context_.settings) return {};
    return ModelCatalog::pairedProviders(*context_.settings, context_.onDevice.get());
}

void RootController::chooseProvider(const ProviderInfo& provider) {
    if (context_.settings) ModelCatalog::select(provider, *context_.settings);
}

std::string RootController::model() const {
    return context_.settings ? context_.settings->model() : "";
}

std::vector<ModelRow> RootController::modelRows() const {
    if (!context_.settings) return {};
    auto info = ProviderRegistry::info(currentProviderID());
    if (!info) return {};
    return ModelCatalog::modelRows(*context_.settings, *info);
}

void RootController::chooseModel(const std::string& model) {
    if (context_.settings) context_.settings->setModel(model);
}

bool RootController::offers(TopBarPopoverKind kind) const {
    switch (kind) {
        case TopBarPopoverKind::Project:
        case TopBarPopoverKind::Model:
            return context_.settings != nullptr;
        case TopBarPopoverKind::Status:
            return context_.engine != nullptr;
        case TopBarPopoverKind::Navigation:
        case TopBarPopoverKind::Overflow:
            return true;
    }
    return false;
}

AgentState RootController::agentState() const {
    return context_.engine ? context_.engine->state() : AgentState::Idle;
}

std::size_t RootController::stagedCount() const {
    return context_.engine ? context_.engine->pendingChanges().size() : 0;
}

std::optional<std::string> RootController::runError() const {
    return context_.engine ? context_.engine->lastError() : std::nullopt;
}

const std::vector<ToolEvent>& RootController::liveToolEvents() const {
    static const std::vector<ToolEvent> none;
    return context_.engine ? context_.engine->liveToolEvents() : none;
}

void RootController::primaryAction() {
    if (!context_.engine) return;
    if (isBusy(context_.engine->state())) {
        context_.engine->cancelGeneration();
        return;
    }
    newChatInAgent();
}

void RootController::newChatInAgent() {
    newChat([context = context_] {
        if (context.engine) context.engine->newChat();
        context.navigate(Destination::Agent);
    });
}

void RootController::newChatHere() {
    newChat([engine = context_.engine] {
        if (engine) engine->newChat();
    });
}

bool RootController::showsPreview() const {
    return context_.preferences ? context_.preferences->boolean(kPreviewKey).value_or(true) : true;
}

void RootController::setShowsPreview(bool value) {
    if (value == showsPreview()) return;
    if (context_.preferences) context_.preferences->setBoolean(kPreviewKey, value);
}

std::vector<CommandPaletteModel::Action> RootController::paletteActions() const {
    return context_.settings ? CommandPaletteModel::actionsFor(*context_.settings)
                             : CommandPaletteModel::actionsFor({}, std::nullopt);
}

RootController::UpdaterStatus RootController::updaterStatus() const {
    UpdaterStatus status;
    if (!context_.updater) return status;
    status.present = true;
    status.checking = context_.updater->checking();
    status.installing = context_.updater->installing();
    status.installProgress = context_.updater->installProgress();
    if (context_.updater->available())
        status.availableVersion = context_.updater->available()->version;
    return status;
}

std::optional<UpdatePrompt> RootController::updatePrompt() const {
    if (!context_.updater || !context_.updater->available()) return std::nullopt;
    return UpdatePrompt::forRelease(*context_.updater->available(),
                                    context_.updater->canSelfInstall());
}

std::string RootController::upToDateMessage() const {
    return context_.updater ? UpdatePrompt::upToDateMessage(context_.updater->currentVersion())
                            : "";
}

std::string RootController::updateErrorText() const {
    return context_.updater ? context_.updater->lastError().value_or("") : "";
}

std::optional<std::string> RootController::downloadURL() const {
    if (!context_.updater || !context_.updater->available()) return std::nullopt;
    // Only an address a browser may be handed; any other scheme the feed names is refused.
    const std::string url = context_.updater->available()->url;
    if (!UpdateChecker::isAllowed(url)) return std::nullopt;
    return url;
}

}  // namespace qv
