#include "Controllers/Sites/SitesController.h"

#include "Controllers/Shared/TokenPresence.h"
#include "Controllers/Sites/ActiveSite.h"
#include "Controllers/Sites/AddSiteController.h"
#include "Controllers/Sites/DeploymentController.h"
#include "Controllers/Sites/MemoryController.h"
#include "Engine/AgentEngine.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

SitesController::SitesController(ScreenContext context) : context_(std::move(context)) {
    if (context_.settings) {
        storeChanges_ =
            context_.settings->signalChanged().connect([this](SettingsStore::Property property) {
                if (property == SettingsStore::Property::Workspaces) {
                    sitesChanged_.emit();
                } else if (property == SettingsStore::Property::ActiveWorkspaceID) {
                    activeChanged_.emit();
                }
            });
    }
    // Listening from the start: a request posted while switching to the screen still counts.
    if (context_.notifications) {
        addRequests_ =
            context_.notifications->requestAddSite.connect([this] { addSiteRequested_.emit(); });
    }
}

SitesController::~SitesController() {
    storeChanges_.disconnect();
    addRequests_.disconnect();
}

const std::vector<SiteWorkspace>& SitesController::sites() const {
    static const std::vector<SiteWorkspace> none;
    return context_.settings ? context_.settings->workspaces() : none;
}

std::optional<SiteWorkspace> SitesController::activeSite() const {
    if (!context_.settings) return std::nullopt;
    return SettingsStoreOperations::activeWorkspace(*context_.settings);
}

void SitesController::setActive(const SiteWorkspace& site) {
    if (context_.settings) ActiveSite::choose(*context_.settings, site.id);
}

void SitesController::openAgent(const SiteWorkspace& site) {
    setActive(site);
    context_.startNewChat([engine = context_.engine] {
        if (engine) engine->newChat();
    });
}

void SitesController::openPreview(const SiteWorkspace& site) {
    setActive(site);
    context_.navigate(Destination::Preview);
}

void SitesController::remove(const SiteWorkspace& site) {
    if (context_.settings) SettingsStoreOperations::deleteWorkspace(*context_.settings, site.id);
}

void SitesController::openInVSCode(SiteWorkspace site, OpenInVSCode::Status status) {
    // The clone may outlive this screen; it then finds the store through a weak handle.
    OpenInVSCode::open(
        OpenInVSCode::Dependencies::standard(std::weak_ptr<SettingsStore>(context_.settings)),
        std::move(site), std::move(status));
}

bool SitesController::takePendingAddSite() { return context_.consumePendingAddSite(); }

std::shared_ptr<AddSiteController> SitesController::addSite() const {
    return AddSiteController::create({context_.settings, TokenPresence::create(context_.settings),
                                      context_.gitHubBaseURL, context_.http});
}

std::shared_ptr<DeploymentController> SitesController::deploymentFor(
    const SiteWorkspace& site) const {
    return DeploymentController::create(
        {context_.keychain, context_.http, DeploymentService::kHookTimeout}, site);
}

std::shared_ptr<MemoryController> SitesController::memoryFor(const SiteWorkspace& site) const {
    return std::make_shared<MemoryController>(context_.settings, site);
}

}  // namespace qv
