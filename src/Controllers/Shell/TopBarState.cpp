/*
 * Sits between the top bar and the settings and engine stores. The constructor subscribes to both
 * and regroups their property changes into signals for the bar, sites, model and run; these carry
 * no data, so a listener calls the getters, which read the stores at that moment. Choices made in
 * the popovers are written to the settings, and the resulting property change comes back through
 * the same subscription. The destructor ends the subscriptions.
 */
#include "Controllers/Shell/TopBarState.h"

#include "Controllers/Sites/ActiveSite.h"
#include "Engine/AgentEngine.h"
#include "Models/ProviderCatalog.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

// The argument has been moved from once the body starts, so the body must use deps_. A store
// missing here is never subscribed to.
TopBarState::TopBarState(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (deps_.settings) {
        connections_.push_back(
            deps_.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                // Grouped by what has to be redrawn: the first group concerns the sites, the
                // second the provider and model. Other settings raise nothing, so a new property
                // that the bar shows must be added here.
                switch (p) {
                    case P::Workspaces:
                    case P::ActiveWorkspaceID:
                    case P::ReadyWorkspaceIDs:
                        barChanged_.emit();
                        // Only a change to the list itself gets this extra signal, sent between
                        // the other two. Marking a site ready, for example, raises barChanged_ and
                        // sitesChanged_ alone.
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
    if (deps_.engine) {
        connections_.push_back(
            deps_.engine->signalChanged().connect([this](AgentEngine::Property p) {
                using P = AgentEngine::Property;
                // The bar follows only the state and the staged changes. A new tool event or error
                // reaches listeners through runChanged_ alone, so a change to State emits two
                // signals and one to LastError a single one.
                if (p == P::State || p == P::PendingChanges) barChanged_.emit();
                if (p == P::State || p == P::PendingChanges || p == P::LiveToolEvents ||
                    p == P::LastError) {
                    runChanged_.emit();
                }
            }));
    }
}

TopBarState::~TopBarState() {
    // The slots hold a raw this, and the stores are shared and may live longer than this object;
    // without disconnecting, their next change would call into a destroyed object.
    for (auto& connection : connections_) connection.disconnect();
}

const std::vector<SiteWorkspace>& TopBarState::sites() const {
    // Shared by all calls without settings, since a reference to a local vector would dangle.
    static const std::vector<SiteWorkspace> none;
    return deps_.settings ? deps_.settings->workspaces() : none;
}

std::optional<Uuid> TopBarState::activeSiteID() const {
    return deps_.settings ? deps_.settings->activeWorkspaceID() : std::nullopt;
}

std::set<Uuid> TopBarState::readySiteIDs() const {
    return deps_.settings ? deps_.settings->readyWorkspaceIDs() : std::set<Uuid>{};
}

void TopBarState::switchSite(const Uuid& id) {
    if (deps_.settings) active_site::choose(*deps_.settings, id);
}

ProjectControlModel TopBarState::projectControl() const {
    return deps_.settings ? ProjectControlModel::from(*deps_.settings) : ProjectControlModel{};
}

ModelSelection TopBarState::modelSelection() const {
    return deps_.settings ? ModelSelection::current(*deps_.settings) : ModelSelection{};
}

std::string TopBarState::currentProviderID() const {
    return deps_.settings ? ModelSelection::effectiveProviderID(*deps_.settings) : "";
}

std::vector<ProviderInfo> TopBarState::pairedProviders() const {
    if (!deps_.settings) return {};
    // Without an on-device model this passes a null pointer; only missing settings end the call
    // early.
    return model_catalog::pairedProviders(*deps_.settings, deps_.onDevice.get());
}

void TopBarState::chooseProvider(const ProviderInfo& provider) {
    if (deps_.settings) model_catalog::select(provider, *deps_.settings);
}

std::string TopBarState::model() const { return deps_.settings ? deps_.settings->model() : ""; }

std::vector<ModelRow> TopBarState::modelRows() const {
    if (!deps_.settings) return {};
    // Looked up by the effective provider ID, the same one currentProviderID() reports, so the
    // rows belong to the provider shown as current.
    auto info = provider_registry::info(currentProviderID());
    if (!info) return {};
    return model_catalog::modelRows(*deps_.settings, *info);
}

void TopBarState::chooseModel(const std::string& model) {
    if (deps_.settings) deps_.settings->setModel(model);
}

// Depends only on which stores were supplied, not on their contents: Project is offered even when
// the list of sites is empty.
bool TopBarState::offers(TopBarPopoverKind kind) const {
    switch (kind) {
        case TopBarPopoverKind::Project:
        case TopBarPopoverKind::Model:
            return deps_.settings != nullptr;
        case TopBarPopoverKind::Status:
            return deps_.engine != nullptr;
        case TopBarPopoverKind::Navigation:
        case TopBarPopoverKind::Overflow:
            return true;
    }
    return false;
}

AgentState TopBarState::agentState() const {
    // Without an engine the run reads as idle, with no staged changes, error or tool events, so
    // callers need no separate case for it.
    return deps_.engine ? deps_.engine->state() : AgentState::Idle;
}

std::size_t TopBarState::stagedCount() const {
    return deps_.engine ? deps_.engine->pendingChanges().size() : 0;
}

std::optional<std::string> TopBarState::runError() const {
    return deps_.engine ? deps_.engine->lastError() : std::nullopt;
}

const std::vector<ToolEvent>& TopBarState::liveToolEvents() const {
    // Static for the same reason as in sites(): the returned reference must stay valid after the
    // call.
    static const std::vector<ToolEvent> none;
    return deps_.engine ? deps_.engine->liveToolEvents() : none;
}

}  // namespace qv
