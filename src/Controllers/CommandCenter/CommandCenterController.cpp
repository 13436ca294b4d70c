#include "Controllers/CommandCenter/CommandCenterController.h"

#include "Engine/AgentEngine.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

CommandCenterController::CommandCenterController(ScreenContext context)
    : context_(std::move(context)),
      gitHubBaseURL_(context_.gitHubBaseURL.empty() ? std::string(GitHubClient::kProductionBaseURL)
                                                    : context_.gitHubBaseURL) {
    if (context_.settings) {
        settingsConnection_ =
            context_.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                if (p == P::Workspaces || p == P::ActiveWorkspaceID || p == P::ProviderID ||
                    p == P::SmartRouting || p == P::RoutingStrategy) {
                    settingsChanged();
                }
            });
    }
    if (context_.engine) {
        engineConnection_ =
            context_.engine->signalChanged().connect([this](AgentEngine::Property p) {
                if (p == AgentEngine::Property::PendingChanges ||
                    p == AgentEngine::Property::SessionCostUSD) {
                    contentChanged_.emit();
                }
            });
    }
}

CommandCenterController::~CommandCenterController() {
    settingsConnection_.disconnect();
    engineConnection_.disconnect();
    cancel_.cancel();
}

const SiteWorkspace* CommandCenterController::activeSite() const {
    if (!context_.settings) return nullptr;
    return SettingsStoreOperations::activeWorkspaceInPlace(*context_.settings);
}

std::vector<StatTileModel> CommandCenterController::statTiles() const {
    const SettingsStore* settings = context_.settings.get();
    const AgentEngine* engine = context_.engine.get();
    return CommandCenterContent::statTiles(
        settings ? settings->workspaces().size() : 0, engine ? engine->pendingChanges().size() : 0,
        settings ? settings->providerID() : "", settings && settings->smartRouting(),
        settings ? settings->routingStrategy() : RoutingStrategy::Code,
        engine ? engine->sessionCostUSD() : 0);
}

void CommandCenterController::startLoading() {
    following_ = true;
    beginLoad();
}

void CommandCenterController::stopLoading() {
    following_ = false;
    cancelLoad();
}

void CommandCenterController::settingsChanged() {
    contentChanged_.emit();
    if (!following_) return;
    const SiteWorkspace* site = activeSite();
    std::optional<Uuid> id = site ? std::optional<Uuid>(site->id) : std::nullopt;
    // Keyed by the site's identity only: editing the active site's repository or branch does not
    // reload, as it keeps its id.
    if (id != loadedSiteID_) beginLoad();
}

void CommandCenterController::cancelLoad() {
    cancel_.cancel();
    ++generation_;
    // A superseded load never finishes, so it cannot clear the flag it set.
    if (loadingCommits_) publishCommits(recentCommits_, false);
}

void CommandCenterController::beginLoad() {
    cancelLoad();
    cancel_ = Cancellable();
    const SiteWorkspace* site = activeSite();
    loadedSiteID_ = site ? std::optional<Uuid>(site->id) : std::nullopt;
    detach(load(weak_from_this(), generation_, cancel_));
}

bool CommandCenterController::isCurrent(std::uint64_t generation, const Cancellable& cancel) const {
    return generation == generation_ && !cancel.isCancelled();
}

void CommandCenterController::publishCommits(std::vector<CommitEntry> commits, bool loading) {
    recentCommits_ = std::move(commits);
    loadingCommits_ = loading;
    commitsChanged_.emit();
}

Task<void> CommandCenterController::load(std::weak_ptr<CommandCenterController> weak,
                                         std::uint64_t generation, Cancellable cancel) {
    auto self = weak.lock();
    if (!self) co_return;
    const SiteWorkspace* active = self->activeSite();
    if (active == nullptr) {
        self->publishCommits({}, false);
        co_return;
    }
    // The repository and its account are all the load reads: the site's memory and rules, which
    // may run to megabytes, are not copied.
    std::optional<SiteWorkspace> site = SiteWorkspace();
    site->id = active->id;
    site->gitOwner = active->gitOwner;
    site->gitRepo = active->gitRepo;
    site->gitBranch = active->gitBranch;
    site->githubCredentialID = active->githubCredentialID;
    std::weak_ptr<SettingsStore> store = self->context_.settings;
    self.reset();  // the key lookup must not keep the dashboard alive

    auto lookup = SettingsStoreOperations::resolvedGitHubTokenAsync(store, site);
    std::optional<std::string> token = co_await std::move(lookup);
    self = weak.lock();
    if (!self || !self->isCurrent(generation, cancel)) co_return;
    if (!token || token->empty()) {
        self->publishCommits({}, false);
        co_return;
    }
    self->publishCommits(self->recentCommits_, true);

    GitHubClient client(std::move(*token), self->gitHubBaseURL_, self->context_.http);
    self.reset();
    auto request =
        client.commits(site->gitOwner, site->gitRepo, site->gitBranch, kCommitLimit, cancel);
    auto result = co_await std::move(request);
    self = weak.lock();
    if (!self || !self->isCurrent(generation, cancel)) co_return;
    // Any failure, the reason included, shows as an empty list.
    self->publishCommits(result ? std::move(*result) : std::vector<CommitEntry>{}, false);
}

AppNotifications& CommandCenterController::notifications() const {
    return context_.notifications ? *context_.notifications : AppNotifications::shared();
}

void CommandCenterController::perform(QuickAction action) {
    switch (action) {
        case QuickAction::NewChat:
            context_.startNewChat([context = context_] {
                if (context.engine) context.engine->newChat();
                context.navigate(Destination::Agent);
            });
            return;
        case QuickAction::AddSite:
            addSite();
            return;
        case QuickAction::OpenInVSCode:
            notifications().openInVSCode.emit();
            return;
        case QuickAction::Preview:
            context_.navigate(Destination::Preview);
            return;
        case QuickAction::DebugAndFix:
            notifications().requestDebug.emit();
            return;
    }
}

void CommandCenterController::askAgent(const DashboardSuggestion& suggestion) {
    // Declined, nothing changes: the prompt is placed only along with the new chat.
    context_.startNewChat([context = context_, prompt = std::string(suggestion.prompt)] {
        if (context.engine) {
            context.engine->setPrefilledPrompt(prompt);
            // A new chat leaves the prefilled prompt where it is.
            context.engine->newChat();
        }
        context.navigate(Destination::Agent);
    });
}

void CommandCenterController::addSite() {
    // Only switches screens: the add-site sheet is the Sites screen's own business.
    context_.navigate(Destination::Sites);
}

}  // namespace qv
