/*
 * Passes the sites screen's actions on to the settings store, the window hooks and the agent
 * engine, and turns the store's property changes into the screen's own signals. The list and
 * active-site signals are emitted only from the store's change handler, not by the methods that
 * ask for a change. Without a store the site list is empty, no site is active, and choosing or
 * removing a site does nothing.
 */
#include "Controllers/Sites/SitesController.h"

#include "Controllers/Shared/TokenPresence.h"
#include "Controllers/Sites/ActiveSite.h"
#include "Controllers/Sites/AddSiteController.h"
#include "Controllers/Sites/DeploymentController.h"
#include "Controllers/Sites/MemoryController.h"
#include "Engine/AgentEngine.h"
#include "Services/Deploy/DeploymentService.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

// The handlers connected here capture `this`, which is why the class cannot be copied and its
// destructor disconnects them.
SitesController::SitesController(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (deps_.settings) {
        storeChanges_ =
            deps_.settings->signalChanged().connect([this](SettingsStore::Property property) {
                if (property == SettingsStore::Property::Workspaces) {
                    sitesChanged_.emit();
                } else if (property == SettingsStore::Property::ActiveWorkspaceID) {
                    activeChanged_.emit();
                }
            });
    }
    // Listening from the start: a request posted while switching to the screen still counts.
    addRequests_ = deps_.hooks.onAddSiteRequested([this] { addSiteRequested_.emit(); });
}

SitesController::~SitesController() {
    storeChanges_.disconnect();
    addRequests_.disconnect();
}

const std::vector<SiteWorkspace>& SitesController::sites() const {
    // The method returns a reference, so the empty list has to outlive the call.
    static const std::vector<SiteWorkspace> none;
    return deps_.settings ? deps_.settings->workspaces() : none;
}

std::optional<SiteWorkspace> SitesController::activeSite() const {
    if (!deps_.settings) return std::nullopt;
    return settings_store_operations::activeWorkspace(*deps_.settings);
}

void SitesController::setActive(const SiteWorkspace& site) {
    if (deps_.settings) active_site::choose(*deps_.settings, site.id);
}

// The site is made active before the chat is requested, so the new chat belongs to it. The
// callback holds its own share of the engine rather than `this`, so it stays usable if it runs
// after this controller is gone.
void SitesController::openAgent(const SiteWorkspace& site) {
    setActive(site);
    deps_.hooks.startNewChat([engine = deps_.engine] {
        if (engine) engine->newChat();
    });
}

void SitesController::openPreview(const SiteWorkspace& site) {
    setActive(site);
    deps_.hooks.navigate(Destination::Preview);
}

void SitesController::remove(const SiteWorkspace& site) {
    if (deps_.settings) settings_store_operations::deleteWorkspace(*deps_.settings, site.id);
}

void SitesController::openInVSCode(SiteWorkspace site, OpenInVSCode::Status status) {
    // The clone may outlive this screen; it then finds the store through a weak handle.
    OpenInVSCode::open(
        OpenInVSCode::Dependencies::standard(std::weak_ptr<SettingsStore>(deps_.settings)),
        std::move(site), std::move(status));
}

bool SitesController::takePendingAddSite() { return deps_.hooks.consumePendingAddSite(); }

// Each call builds a new controller, as do the two methods below; none is kept here, so the
// caller's pointer decides how long the sheet's state lives.
std::shared_ptr<AddSiteController> SitesController::addSite() const {
    return AddSiteController::create(
        {deps_.settings, TokenPresence::create(deps_.settings), deps_.gitHubBaseURL, deps_.http});
}

std::shared_ptr<DeploymentController> SitesController::deploymentFor(
    const SiteWorkspace& site) const {
    return DeploymentController::create(
        {deps_.keychain, deps_.http, DeploymentService::kHookTimeout}, site);
}

std::shared_ptr<MemoryController> SitesController::memoryFor(const SiteWorkspace& site) const {
    return std::make_shared<MemoryController>(
        MemoryController::Dependencies{.settings = deps_.settings}, site);
}

}  // namespace qv
