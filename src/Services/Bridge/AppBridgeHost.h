#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/DebugBrief.h"
#include "Models/SiteWorkspace.h"
#include "Services/Bridge/BridgeHost.h"

namespace qv {

class SettingsStore;

// The running application as the local bridge sees it: the sites and model of the settings store
// and the agent's headless run. It holds everything weakly, so the bridge never keeps a store
// alive; once the settings store is gone it reports not ready. Main thread only.
class AppBridgeHost : public BridgeHost {
public:
    // What the bridge needs of the agent engine; an unset member reads as an engine that is absent.
    struct Agent {
        std::function<Task<HeadlessResult>(std::string prompt, bool autoApprove)> runHeadless;
        std::function<std::optional<std::string>()> lastError;
        std::function<size_t()> pendingChangeCount;
    };

    // Saves a brief's markdown in the site's clone (or a private folder without one) and returns
    // the file's path. Runs on a worker thread.
    using BriefWriter = std::function<std::string(const DebugBrief& brief,
                                                  const std::optional<std::string>& repoPath)>;
    // The clone folder of a site when it is cloned.
    using CloneLocator = std::function<std::optional<std::string>(const SiteWorkspace& site)>;

    AppBridgeHost(std::weak_ptr<SettingsStore> settings, Agent agent, BriefWriter briefWriter,
                  CloneLocator cloneLocator);

    // The application's own writer and locator: the editor bridge and the standard clone folder.
    static BriefWriter standardBriefWriter();
    static CloneLocator standardCloneLocator();

    bool ready() const override;
    std::vector<BridgeSite> sites() const override;
    void activateSite(size_t index) override;
    void setModel(const std::string& model) override;
    Task<HeadlessResult> runHeadless(std::string prompt, bool autoApprove) override;
    Task<Result<BridgeDebugReply, std::string>> debug(std::string target) override;

    static constexpr const char* kAgentUnavailable = "The agent is not available.";

private:
    std::weak_ptr<SettingsStore> settings_;
    Agent agent_;
    BriefWriter briefWriter_;
    CloneLocator cloneLocator_;
};

}  // namespace qv
