/*
 * Runs the steps from a site to an open editor as one detached coroutine: token, clone, then
 * launch. Each step that fails reports its own message and ends the flow, so later steps can rely
 * on the earlier ones. The coroutine owns its dependencies, site and callback by value and so does
 * not need its caller to stay alive.
 */
#include "Controllers/Sites/OpenInVSCode.h"

#include <utility>

#include "Services/Editor/EditorBridge.h"
#include "Services/Editor/VSCodeBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

namespace {

Task<void> runFlow(OpenInVSCode::Dependencies deps, SiteWorkspace site,
                   OpenInVSCode::Status status) {
    auto lookUp = settings_store_operations::resolvedGitHubTokenAsync(deps.settings, site);
    std::optional<std::string> token = co_await std::move(lookUp);
    if (!token || token->empty()) {
        status(std::string(OpenInVSCode::kNoToken));
        co_return;
    }
    auto clone = deps.workspaces->ensureClone(site, std::move(*token));
    auto folder = co_await std::move(clone);
    // A clone holding work of its own is left as it is, not refreshed; it still opens, and
    // the message says why it may be behind GitHub.
    std::optional<std::string> notRefreshed;
    // The message is taken first, since the assignment replaces the error it comes from. With a
    // folder in place of the error, the flow goes on as after a normal clone.
    if (!folder && folder.error().kind == LocalWorkspaceError::Kind::LocalWork) {
        notRefreshed = userMessage(folder.error());
        folder = *deps.workspaces->cloneDirectory(site);
    }
    if (!folder) {
        status(userMessage(folder.error()));
        co_return;
    }
    auto launch = VSCodeBridge::open(folder->string(), deps.editors, deps.fileManager);
    VSCodeBridge::Outcome outcome = co_await std::move(launch);
    // The stale-copy message replaces only the "opened" one. When no editor was found, that is
    // reported instead, so the caller still gets a single outcome.
    if (outcome == VSCodeBridge::Outcome::Editor && notRefreshed) {
        status(*notRefreshed);
        co_return;
    }
    status(std::string(outcome == VSCodeBridge::Outcome::Editor ? OpenInVSCode::kOpened
                                                                : OpenInVSCode::kNotFound));
}

}  // namespace

OpenInVSCode::Dependencies OpenInVSCode::Dependencies::standard(
    std::weak_ptr<SettingsStore> settings) {
    return Dependencies{std::move(settings),
                        std::make_shared<LocalWorkspaceStore>(LocalWorkspaceStore::standard()),
                        EditorBridge::shared(), VSCodeBridge::openInFileManager};
}

void OpenInVSCode::open(Dependencies dependencies, SiteWorkspace site, Status status) {
    status(std::string(kPreparing));
    detach(runFlow(std::move(dependencies), std::move(site), std::move(status)));
}

void OpenInVSCode::openActiveSite(Dependencies dependencies, Status status) {
    auto settings = dependencies.settings.lock();
    std::optional<SiteWorkspace> site =
        settings ? settings_store_operations::activeWorkspace(*settings) : std::nullopt;
    if (!site) {
        status(std::string(kNoSite));
        return;
    }
    // Gives up the strong reference before the flow starts, so the flow holds the settings only
    // weakly while it waits.
    settings.reset();
    open(std::move(dependencies), std::move(*site), std::move(status));
}

}  // namespace qv
