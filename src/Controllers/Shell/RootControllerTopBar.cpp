/*
 * Connects the shell to its stores and serves what the top bar reads and changes. watchShell()
 * turns the stores' property changes into the controller's own coarser signals, and listeners then
 * call the getters, which read the stores afresh because no values are cached here. Changes such
 * as switchSite() or chooseModel() go to the settings, whose change signal leads back through
 * watchShell() to the listeners.
 */
#include "Controllers/Shell/RootController.h"

#include "Controllers/Sites/ActiveSite.h"
#include "Engine/AgentEngine.h"
#include "Models/ProviderCatalog.h"
#include "Platform/Core/Preferences.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"

namespace qv {

// Call it once: each call appends another set of connections to shellConnections_, so after a
// second call each signal would go out twice. The slots capture this, so the connections must not
// outlive the controller.
void RootController::watchShell() {
    if (deps_.settings) {
        shellConnections_.push_back(
            deps_.settings->signalChanged().connect([this](SettingsStore::Property p) {
                using P = SettingsStore::Property;
                // One property may raise several signals. Workspaces emits barChanged_,
                // siteListChanged_ and sitesChanged_, in that order, while ActiveWorkspaceID emits
                // only the first and last, so the list can stay as it is when just the selection
                // moves.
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
    if (deps_.engine) {
        shellConnections_.push_back(
            deps_.engine->signalChanged().connect([this](AgentEngine::Property p) {
                using P = AgentEngine::Property;
                if (p == P::State || p == P::PendingChanges) barChanged_.emit();
                // A superset of the test above: State and PendingChanges raise both signals, bar
                // first, while LiveToolEvents and LastError raise only runChanged_, which spares
                // the bar an update for each tool event.
                if (p == P::State || p == P::PendingChanges || p == P::LiveToolEvents ||
                    p == P::LastError) {
                    runChanged_.emit();
                }
            }));
    }
    if (deps_.preferences) {
        shellConnections_.push_back(
            deps_.preferences->signalChanged().connect([this](const std::string& key) {
                if (key == kPreviewKey) previewChanged_.emit();
            }));
    }
    if (deps_.updater) {
        shellConnections_.push_back(
            deps_.updater->signalChanged().connect([this] { updaterChanged_.emit(); }));
    }
    // Errors of the settings and conversation stores share storeErrors_, which carries no
    // argument, so a listener has to look up which store failed.
    if (deps_.settings) {
        shellConnections_.push_back(
            deps_.settings->signalError().connect([this] { storeErrors_.emit(); }));
    }
    if (deps_.conversations) {
        shellConnections_.push_back(
            deps_.conversations->signalError().connect([this] { storeErrors_.emit(); }));
    }
}

const std::vector<SiteWorkspace>& RootController::sites() const {
    // The getter returns a reference, so the case without settings needs an empty vector that
    // outlives the call.
    static const std::vector<SiteWorkspace> none;
    return deps_.settings ? deps_.settings->workspaces() : none;
}

std::optional<Uuid> RootController::activeSiteID() const {
    return deps_.settings ? deps_.settings->activeWorkspaceID() : std::nullopt;
}

std::set<Uuid> RootController::readySiteIDs() const {
    return deps_.settings ? deps_.settings->readyWorkspaceIDs() : std::set<Uuid>{};
}

void RootController::switchSite(const Uuid& id) {
    if (deps_.settings) active_site::choose(*deps_.settings, id);
}

ProjectControlModel RootController::projectControl() const {
    return deps_.settings ? ProjectControlModel::from(*deps_.settings) : ProjectControlModel{};
}

ModelSelection RootController::modelSelection() const {
    return deps_.settings ? ModelSelection::current(*deps_.settings) : ModelSelection{};
}

// Gives the effective provider, not necessarily the stored one; modelRows() looks up its rows by
// this ID.
std::string RootController::currentProviderID() const {
    return deps_.settings ? ModelSelection::effectiveProviderID(*deps_.settings) : "";
}

std::vector<ProviderInfo> RootController::pairedProviders() const {
    if (!deps_.settings) return {};
    // The on-device model goes in as a raw pointer, which is null when there is none.
    return model_catalog::pairedProviders(*deps_.settings, deps_.onDevice.get());
}

void RootController::chooseProvider(const ProviderInfo& provider) {
    if (deps_.settings) model_catalog::select(provider, *deps_.settings);
}

std::string RootController::model() const { return deps_.settings ? deps_.settings->model() : ""; }

std::vector<ModelRow> RootController::modelRows() const {
    if (!deps_.settings) return {};
    // The registry may not know the ID, in which case the rows are empty rather than those of
    // another provider.
    auto info = provider_registry::info(currentProviderID());
    if (!info) return {};
    return model_catalog::modelRows(*deps_.settings, *info);
}

void RootController::chooseModel(const std::string& model) {
    if (deps_.settings) deps_.settings->setModel(model);
}

// Tells whether a popover has its data source: Project and Model need settings, Status needs the
// engine, and the other two need neither.
bool RootController::offers(TopBarPopoverKind kind) const {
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
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new kind is not handled.
    return false;
}

AgentState RootController::agentState() const {
    return deps_.engine ? deps_.engine->state() : AgentState::Idle;
}

std::size_t RootController::stagedCount() const {
    return deps_.engine ? deps_.engine->pendingChanges().size() : 0;
}

std::optional<std::string> RootController::runError() const {
    return deps_.engine ? deps_.engine->lastError() : std::nullopt;
}

const std::vector<ToolEvent>& RootController::liveToolEvents() const {
    static const std::vector<ToolEvent> none;
    return deps_.engine ? deps_.engine->liveToolEvents() : none;
}

}  // namespace qv
