#include "Controllers/Shell/RootController.h"

#include "Controllers/Sites/ActiveSite.h"
#include "Engine/AgentEngine.h"
#include "Models/ProviderCatalog.h"
#include "Platform/Core/Preferences.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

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

}  // namespace qv
