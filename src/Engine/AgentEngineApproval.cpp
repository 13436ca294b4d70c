#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

namespace {

constexpr const char* kMissingSiteText = "Missing workspace or GitHub token.";

std::string replacedNotice(const std::string& path) {
    return "The agent changed " + path +
           " again after you reviewed it, so nothing was committed. Review the new version.";
}

Task<DeployResult> triggerDeployment(DeploymentService service, SiteWorkspace site) {
    Task<DeployResult> trigger = service.trigger(std::move(site));
    DeployResult result = co_await trigger;
    co_return result;
}

}  // namespace

std::string AgentEngine::deploymentNote(DeploymentType deployment) {
    switch (deployment) {
        case DeploymentType::CloudflarePages:
            return "Cloudflare Pages will redeploy shortly.";
        case DeploymentType::Vercel:
            return "Vercel will redeploy shortly.";
        case DeploymentType::Netlify:
            return "Netlify will redeploy shortly.";
        case DeploymentType::GithubPages:
            return "GitHub Pages will rebuild shortly.";
        case DeploymentType::SshFtp:
            return "SSH/SFTP isn't auto-deployed \u2014 sync the change to your server.";
    }
    return {};
}

Task<bool> AgentEngine::approve(PendingChange change) {
    std::shared_ptr<AgentEngine> self = shared_from_this();

    // Only a staged change is committed, and one change only once at a time: a second
    // "Approve All", or an approval of a change already committed or discarded, would commit
    // it again (or commit what the user threw away, to whatever site is active by then).
    auto live = std::find_if(pendingChanges_.begin(), pendingChanges_.end(),
                             [&change](const PendingChange& p) { return p.id == change.id; });
    if (live == pendingChanges_.end() || committing_.contains(change.id)) {
        co_return false;
    }
    // The agent may have written the file again since the user looked: committing the version
    // seen would drop the newer one, committing the newer one would commit what nobody saw.
    if (live->version != change.version) {
        setLastError(replacedNotice(change.path));
        co_return false;
    }
    change = *live;
    committing_.insert(change.id);
    // A commit already on its way is made; only its news stays with the conversation it began in.
    const std::uint64_t generation = conversationGeneration_;
    struct Release {
        AgentEngine* engine;
        Uuid id;
        ~Release() { engine->committing_.erase(id); }
    } release{this, change.id};

    // A change commits to the site it was staged for, whatever site is active now. That site
    // must still be one of the user's sites; its current settings give the host and token.
    std::optional<SiteWorkspace> site;
    if (std::optional<SiteWorkspace> staged = siteOfChange(change.id)) {
        for (const SiteWorkspace& candidate : settings_->workspaces()) {
            if (candidate.id == staged->id) {
                site = candidate;
                site->gitOwner = staged->gitOwner;
                site->gitRepo = staged->gitRepo;
                site->gitBranch = staged->gitBranch;
                break;
            }
        }
    } else {
        site = activeWorkspace();
    }
    std::optional<GitHubClient> client;
    if (site) {
        Task<std::optional<GitHubClient>> resolve = gitHubFor(*site);
        client = co_await resolve;
    }
    if (generation != conversationGeneration_) {
        co_return false;
    }
    if (!site || !client) {
        setLastError(std::string(kMissingSiteText));
        co_return false;
    }

    // During a window run the state stays the run's: its Stop, its streaming answer and its
    // typing indicator stay on screen, and the run's end decides what follows.
    auto settle = [this](AgentState withoutRun) {
        if (!activeTask_) {
            setState(withoutRun);
        }
    };
    if (!activeTask_) {
        setState(AgentState::Committing);
    }

    Task<Result<void, GitHubError>> commit =
        client->commitFile({site->gitOwner, site->gitRepo, site->gitBranch, change.path,
                            change.message, change.newContent, change.baseSHA});
    Result<void, GitHubError> outcome = co_await commit;
    if (!outcome) {
        if (generation == conversationGeneration_) {
            setLastError(userMessage(outcome.error()));
            settle(AgentState::Failed);
        }
        co_return false;
    }

    std::vector<PendingChange> remaining;
    for (const PendingChange& pending : pendingChanges_) {
        if (pending.id != change.id || pending.version != change.version) {
            remaining.push_back(pending);
        }
    }
    setPendingChanges(std::move(remaining));

    DeploymentService deployer(*settings_->keychain(), options_.http);
    Task<DeployResult> trigger = triggerDeployment(std::move(deployer), *site);
    DeployResult deployed = co_await trigger;
    if (generation == conversationGeneration_) {
        setLastCommitNote(deploymentNote(site->deployment) + " " + deployed.note());
        settle(pendingChanges_.empty() ? AgentState::Done : AgentState::AwaitingApproval);
    }
    co_return true;
}

Task<AgentEngine::ApprovalTally> AgentEngine::approveEach(std::optional<Cancellable> run) {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    // Changes staged while this runs are not part of it, and each is approved in the version
    // it had when this began: what is committed is read from the live list at its turn, so a
    // change discarded or replaced meanwhile is not committed from a stale copy.
    std::vector<std::pair<Uuid, std::uint64_t>> approved;
    for (const PendingChange& change : pendingChanges_) {
        approved.emplace_back(change.id, change.version);
    }
    ApprovalTally tally;
    for (const auto& [id, version] : approved) {
        if (run && run->isCancelled()) {
            tally.allSucceeded = false;
            break;
        }
        auto live = std::find_if(pendingChanges_.begin(), pendingChanges_.end(),
                                 [&id](const PendingChange& p) { return p.id == id; });
        if (live == pendingChanges_.end()) {
            tally.allSucceeded = false;
            continue;
        }
        PendingChange change = *live;
        change.version = version;
        Task<bool> approval = approve(std::move(change));
        bool committed = co_await approval;
        if (committed) {
            tally.committed += 1;
        } else {
            tally.allSucceeded = false;
        }
    }
    co_return tally;
}

Task<bool> AgentEngine::approveAll() {
    std::shared_ptr<AgentEngine> self = shared_from_this();
    Task<ApprovalTally> each = approveEach();
    ApprovalTally tally = co_await each;
    co_return tally.allSucceeded;
}

void AgentEngine::discard(const PendingChange& change) {
    // A change on its way into the repository is past discarding; its commit decides.
    if (committing_.contains(change.id)) {
        return;
    }
    std::vector<PendingChange> remaining;
    for (const PendingChange& pending : pendingChanges_) {
        if (pending.id != change.id) {
            remaining.push_back(pending);
        }
    }
    setPendingChanges(std::move(remaining));
    if (pendingChanges_.empty() && !activeTask_) {
        setState(AgentState::Done);
    }
}

}  // namespace qv
