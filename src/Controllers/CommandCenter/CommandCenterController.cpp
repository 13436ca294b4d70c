/*
 * Keeps the dashboard's figures and commit list up to date from the settings store, the agent
 * engine and GitHub. Changes in the store or the engine become one signal for the header and
 * tiles, while commits and their loading flag go through publishCommits and a signal of their own.
 * A load is a coroutine started by beginLoad, which first cancels the one before; after each wait
 * the coroutine checks with isCurrent that it still counts before it touches the controller.
 * startLoading and stopLoading bound the time in which a new active site causes a reload.
 */
#include "Controllers/CommandCenter/CommandCenterController.h"

#include "Controllers/Shared/AgentHandOff.h"
#include "Engine/AgentEngine.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

CommandCenterController::CommandCenterController(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      gitHubBaseURL_(deps_.gitHubBaseURL.empty() ? std::string(GitHubClient::kProductionBaseURL)
                                                 : deps_.gitHubBaseURL) {
    // The store and the engine may each be null; no signals come from a missing one.
    if (deps_.settings) {
        settingsConnection_ =
            deps_.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                // Workspaces gives the site count and, with ActiveWorkspaceID, the site whose
                // commits are loaded; the other three decide the provider tile.
                if (p == P::Workspaces || p == P::ActiveWorkspaceID || p == P::ProviderID ||
                    p == P::SmartRouting || p == P::RoutingStrategy) {
                    settingsChanged();
                }
            });
    }
    if (deps_.engine) {
        engineConnection_ = deps_.engine->signalChanged().connect([this](AgentEngine::Property p) {
            if (p == AgentEngine::Property::PendingChanges ||
                p == AgentEngine::Property::SessionCostUSD) {
                contentChanged_.emit();
            }
        });
    }
}

// The handlers capture a bare this and a sigc::connection does not disconnect itself, so both must
// be cut here: the store and the engine are shared and may outlive the controller.
CommandCenterController::~CommandCenterController() {
    settingsConnection_.disconnect();
    engineConnection_.disconnect();
    cancel_.cancel();
}

const SiteWorkspace* CommandCenterController::activeSite() const {
    if (!deps_.settings) return nullptr;
    return settings_store_operations::activeWorkspaceInPlace(*deps_.settings);
}

// A missing store or engine counts as zeros, an empty provider and the Code strategy, so the tiles
// are still built.
std::vector<StatTileModel> CommandCenterController::statTiles() const {
    const SettingsStore* settings = deps_.settings.get();
    const AgentEngine* engine = deps_.engine.get();
    return command_center_content::statTiles(
        settings ? settings->workspaces().size() : 0, engine ? engine->pendingChanges().size() : 0,
        settings ? settings->providerID() : "", settings && settings->smartRouting(),
        settings ? settings->routingStrategy() : RoutingStrategy::Code,
        engine ? engine->sessionCostUSD() : 0);
}

void CommandCenterController::startLoading() {
    following_ = true;
    beginLoad();
}

// The commits already loaded stay in place; only the loading flag is cleared.
void CommandCenterController::stopLoading() {
    following_ = false;
    cancelLoad();
}

void CommandCenterController::settingsChanged() {
    contentChanged_.emit();
    if (!following_) return;
    const SiteWorkspace* site = activeSite();
    // No site is nullopt, and two of those are equal: removing the last site starts a load that
    // empties the list, and a later change that still leaves no site starts none.
    std::optional<Uuid> id = site ? std::optional<Uuid>(site->id) : std::nullopt;
    // Keyed by the site's identity only: editing the active site's repository or branch does not
    // reload, as it keeps its id.
    if (id != loadedSiteID_) beginLoad();
}

void CommandCenterController::cancelLoad() {
    cancel_.cancel();
    // From here isCurrent fails for the older load, even if its result has already arrived and
    // only waits to be resumed.
    ++generation_;
    // A superseded load never finishes, so it cannot clear the flag it set.
    if (loadingCommits_) publishCommits(recentCommits_, false);
}

void CommandCenterController::beginLoad() {
    cancelLoad();
    // The new load needs its own Cancellable, as isCurrent would reject it with the one just
    // cancelled.
    cancel_ = Cancellable();
    const SiteWorkspace* site = activeSite();
    loadedSiteID_ = site ? std::optional<Uuid>(site->id) : std::nullopt;
    detach(load(weak_from_this(), generation_, cancel_));
}

bool CommandCenterController::isCurrent(std::uint64_t generation, const Cancellable& cancel) const {
    return generation == generation_ && !cancel.isCancelled();
}

// Takes the list by value, since callers pass recentCommits_ itself to change just the flag; the
// copy keeps the move from emptying its own source. Both fields are set before the signal, so
// listeners see them agree.
void CommandCenterController::publishCommits(std::vector<CommitEntry> commits, bool loading) {
    recentCommits_ = std::move(commits);
    loadingCommits_ = loading;
    commitsChanged_.emit();
}

// Static, with parameters held by value in the coroutine frame, because the controller may be gone
// after any wait.
Task<void> CommandCenterController::load(std::weak_ptr<CommandCenterController> weak,
                                         std::uint64_t generation, Cancellable cancel) {
    auto self = weak.lock();
    if (!self) co_return;
    // This pointer holds only until the stored sites change, which can happen during a wait, so
    // the needed fields are copied out before the first one.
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
    std::weak_ptr<SettingsStore> store = self->deps_.settings;
    self.reset();  // the key lookup must not keep the dashboard alive

    auto lookup = settings_store_operations::resolvedGitHubTokenAsync(store, site);
    std::optional<std::string> token = co_await std::move(lookup);
    self = weak.lock();
    if (!self || !self->isCurrent(generation, cancel)) co_return;
    // Without a token no request is made and the list is emptied.
    if (!token || token->empty()) {
        self->publishCommits({}, false);
        co_return;
    }
    // The flag goes up only now, so the key lookup does not show as loading; the earlier list
    // stays until the answer comes.
    self->publishCommits(self->recentCommits_, true);

    GitHubClient client(std::move(*token), self->gitHubBaseURL_, self->deps_.http);
    self.reset();
    auto request =
        client.commits(site->gitOwner, site->gitRepo, site->gitBranch, kCommitLimit, cancel);
    auto result = co_await std::move(request);
    self = weak.lock();
    if (!self || !self->isCurrent(generation, cancel)) co_return;
    // Any failure, the reason included, shows as an empty list.
    self->publishCommits(result ? std::move(*result) : std::vector<CommitEntry>{}, false);
}

void CommandCenterController::newChat() {
    // The callback copies the engine pointer and the hooks instead of capturing this, so it does
    // not depend on the controller's lifetime.
    deps_.hooks.startNewChat([engine = deps_.engine, hooks = deps_.hooks] {
        if (engine) engine->newChat();
        hooks.navigate(Destination::Agent);
    });
}

void CommandCenterController::askAgent(const DashboardSuggestion& suggestion) {
    handOffToAgent(deps_.hooks, deps_.engine, std::string(suggestion.prompt));
}

void CommandCenterController::addSite() {
    // Only switches screens: the add-site sheet is the Sites screen's own business.
    deps_.hooks.navigate(Destination::Sites);
}

}  // namespace qv
