/*
 * Answers the bridge's requests from the settings store and the agent's callbacks. Each call that
 * needs the store locks the weak pointer anew, and does without it when the store is gone.
 * Headless runs are passed on to the agent. A debug request gathers its facts first, then hands a
 * copy to a worker for writing, and builds the reply once the file's path is known.
 */
#include "Services/Bridge/AppBridgeHost.h"

#include "Models/AgentTarget.h"
#include "Platform/Core/Async.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

AppBridgeHost::AppBridgeHost(std::weak_ptr<SettingsStore> settings, Agent agent,
                             BriefWriter briefWriter, CloneLocator cloneLocator)
    : settings_(std::move(settings)),
      agent_(std::move(agent)),
      briefWriter_(std::move(briefWriter)),
      cloneLocator_(std::move(cloneLocator)) {}

AppBridgeHost::BriefWriter AppBridgeHost::standardBriefWriter() {
    return [](const DebugBrief& brief, const std::optional<std::string>& repoPath) {
        return EditorBridge::shared()->writeBrief(brief, repoPath);
    };
}

AppBridgeHost::CloneLocator AppBridgeHost::standardCloneLocator() {
    // A site that is not cloned and a clone without a folder both give no path, so the caller need
    // not tell them apart.
    return [](const SiteWorkspace& site) -> std::optional<std::string> {
        auto store = LocalWorkspaceStore::standard();
        if (!store.isCloned(site)) return std::nullopt;
        auto folder = store.cloneDirectory(site);
        if (!folder) return std::nullopt;
        return folder->string();
    };
}

bool AppBridgeHost::ready() const { return !settings_.expired(); }

std::vector<BridgeSite> AppBridgeHost::sites() const {
    std::vector<BridgeSite> list;
    // The locked pointer lives to the end of the call and keeps the store alive while the list
    // below is read by reference.
    auto settings = settings_.lock();
    if (!settings) return list;
    // Looked up once, then compared by id, so two sites with the same name are still told apart.
    auto active = settings_store_operations::activeWorkspace(*settings);
    const auto& sites = settings->workspaces();
    list.reserve(sites.size());
    for (const auto& site : sites) {
        list.push_back(BridgeSite{
            .name = site.name,
            .owner = site.gitOwner,
            .repo = site.gitRepo,
            .branch = site.gitBranch,
            .techStack = std::string(rawValue(site.techStack)),
            .deployment = std::string(rawValue(site.deployment)),
            .active = active && active->id == site.id,
        });
    }
    return list;
}

// The index refers to the store's list as it is now, so it should be used before that list can
// change. With three sites, 0 to 2 are taken and 3 is ignored.
void AppBridgeHost::activateSite(size_t index) {
    auto settings = settings_.lock();
    if (!settings || index >= settings->workspaces().size()) return;
    // The bridge's client chose; it sits below the screens, so it writes the store itself.
    settings->setActiveWorkspaceID(settings->workspaces()[index].id);
}

void AppBridgeHost::setModel(const std::string& model) {
    if (auto settings = settings_.lock()) settings->setModel(model);
}

Task<HeadlessResult> AppBridgeHost::runHeadless(std::string prompt, bool autoApprove) {
    // Calling an unset std::function would throw, so an absent engine becomes an ordinary failed
    // result.
    if (!agent_.runHeadless) {
        co_return HeadlessResult{.ok = false, .reply = kAgentUnavailable};
    }
    Task<HeadlessResult> run = agent_.runHeadless(std::move(prompt), autoApprove);
    HeadlessResult result = co_await run;
    co_return result;
}

Task<Result<BridgeDebugReply, std::string>> AppBridgeHost::debug(std::string target) {
    // Stands in for each text that is unknown without an active site; the live URL stays empty
    // instead.
    const std::string none = "\u2014";
    DebugBrief brief;
    brief.generatedAt = now();
    brief.appVersion = "bridge";
    brief.context = DebugBrief::Context{.siteName = none,
                                        .slug = none,
                                        .branch = none,
                                        .liveURL = "",
                                        .repoPath = std::nullopt,
                                        .techStack = none,
                                        .deployment = none};
    // The lock ends with this block, so the store is not kept alive while the file is being
    // written.
    if (auto settings = settings_.lock()) {
        if (auto active = settings_store_operations::activeWorkspace(*settings)) {
            const SiteWorkspace& site = *active;
            brief.context = DebugBrief::Context{
                .siteName = site.name,
                .slug = site.gitOwner + "/" + site.gitRepo,
                .branch = site.gitBranch,
                .liveURL = site.configuredLiveURL(),
                .repoPath = cloneLocator_ ? cloneLocator_(site) : std::nullopt,
                .techStack = std::string(rawValue(site.techStack)),
                .deployment = std::string(rawValue(site.deployment)),
            };
        }
    }
    // Both callbacks are optional; without them the brief keeps its defaults for these fields.
    if (agent_.lastError) brief.lastAgentError = agent_.lastError();
    if (agent_.pendingChangeCount) {
        brief.stagedChanges = static_cast<std::int64_t>(agent_.pendingChangeCount());
    }

    // The bridge has already narrowed the target to a known raw value.
    AgentTarget agentTarget = agentTargetFromRaw(target).value_or(AgentTarget::Codex);
    // Written and synced on a worker: a slow disk must not hold the window.
    Task<std::string> writing = runInThread(
        [writer = briefWriter_, copy = brief] { return writer(copy, copy.context.repoPath); });
    std::string briefPath = co_await writing;
    // The prompt and the markdown both take the path, so they can only be built after the write.
    co_return BridgeDebugReply{
        .briefPath = briefPath,
        .prompt = brief.prompt(agentTarget, briefPath),
        .markdown = brief.markdown(briefPath),
    };
}

}  // namespace qv
