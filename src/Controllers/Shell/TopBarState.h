#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/ProjectControlModel.h"
#include "Controllers/Shell/TopBarPopoverKind.h"
#include "Models/AgentState.h"
#include "Models/ProviderInfo.h"
#include "Models/SiteWorkspace.h"
#include "Models/ToolEvent.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class AgentEngine;
class OnDeviceModel;
class SettingsStore;

// What the top bar and its popovers read from the stores and change in them: the sites and the
// active one, the provider and model, and the agent's run. Without a store, each read has its
// empty value and each change does nothing. Main thread only.
class TopBarState {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<AgentEngine> engine;
        std::shared_ptr<OnDeviceModel> onDevice;
    };

    explicit TopBarState(Dependencies dependencies);
    ~TopBarState();
    TopBarState(const TopBarState&) = delete;
    TopBarState& operator=(const TopBarState&) = delete;

    // ---- Sites -------------------------------------------------------------------------------
    const std::vector<SiteWorkspace>& sites() const;
    std::optional<Uuid> activeSiteID() const;
    std::set<Uuid> readySiteIDs() const;
    // Every switch of the active site the shell makes goes here.
    void switchSite(const Uuid& id);
    ProjectControlModel projectControl() const;
    // The sites, the active one or their readiness changed.
    sigc::signal<void()>& signalSitesChanged() { return sitesChanged_; }
    // The list of sites itself changed.
    sigc::signal<void()>& signalSiteListChanged() { return siteListChanged_; }

    // ---- Provider and model ------------------------------------------------------------------
    ModelSelection modelSelection() const;
    std::string currentProviderID() const;
    std::vector<ProviderInfo> pairedProviders() const;
    void chooseProvider(const ProviderInfo& provider);
    // Empty for the provider's default.
    std::string model() const;
    // The current provider's model section; empty when the registry does not know the provider.
    std::vector<ModelRow> modelRows() const;
    void chooseModel(const std::string& model);
    sigc::signal<void()>& signalModelChanged() { return modelChanged_; }

    // Whether the top bar's popover of that kind has anything to show from.
    bool offers(TopBarPopoverKind kind) const;
    // Anything the bar shows from the stores changed (sites, model, run state).
    sigc::signal<void()>& signalBarChanged() { return barChanged_; }

    // ---- The run -----------------------------------------------------------------------------
    AgentState agentState() const;
    std::size_t stagedCount() const;
    std::optional<std::string> runError() const;
    const std::vector<ToolEvent>& liveToolEvents() const;
    // The state, the staged changes, the tool events or the error changed.
    sigc::signal<void()>& signalRunChanged() { return runChanged_; }

private:
    Dependencies deps_;
    std::vector<sigc::connection> connections_;
    sigc::signal<void()> sitesChanged_;
    sigc::signal<void()> siteListChanged_;
    sigc::signal<void()> modelChanged_;
    sigc::signal<void()> barChanged_;
    sigc::signal<void()> runChanged_;
};

}  // namespace qv
