#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Shared/WindowHooks.h"
#include "Controllers/Sites/OpenInVSCode.h"
#include "Models/SiteWorkspace.h"

namespace qv {

class AddSiteController;
class AgentEngine;
class DeploymentController;
class HttpClient;
class Keychain;
class MemoryController;
class SettingsStore;

// The sites screen's state and work: the sites and the active one as stored, what a card's
// buttons do, and the controllers of the sheets the screen opens. Main thread only.
class SitesController {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<AgentEngine> engine;
        std::shared_ptr<HttpClient> http;
        std::shared_ptr<Keychain> keychain;
        // The GitHub REST root the whole run uses (a loopback fake under test).
        std::string gitHubBaseURL;
        // Also where "Add Website…" chosen elsewhere arrives while the screen shows.
        WindowHooks hooks;
    };

    explicit SitesController(Dependencies dependencies);
    ~SitesController();
    SitesController(const SitesController&) = delete;
    SitesController& operator=(const SitesController&) = delete;

    const std::vector<SiteWorkspace>& sites() const;
    // The one the agent works on: the stored active site, else the first.
    std::optional<SiteWorkspace> activeSite() const;
    sigc::signal<void()>& signalSitesChanged() { return sitesChanged_; }
    sigc::signal<void()>& signalActiveChanged() { return activeChanged_; }

    void setActive(const SiteWorkspace& site);
    // Makes the site active and starts a new chat (asking first when changes are staged).
    void openAgent(const SiteWorkspace& site);
    // Makes the site active and shows its live preview.
    void openPreview(const SiteWorkspace& site);
    void remove(const SiteWorkspace& site);
    // Clones the site if needed and opens it in VS Code, reporting its progress to `status`.
    void openInVSCode(SiteWorkspace site, OpenInVSCode::Status status);

    // "Add Website…" chosen elsewhere built this screen: true once, while it is being built.
    bool takePendingAddSite();
    // "Add Website…" chosen elsewhere while this screen shows.
    sigc::signal<void()>& signalAddSiteRequested() { return addSiteRequested_; }

    std::shared_ptr<AddSiteController> addSite() const;
    std::shared_ptr<DeploymentController> deploymentFor(const SiteWorkspace& site) const;
    std::shared_ptr<MemoryController> memoryFor(const SiteWorkspace& site) const;

private:
    Dependencies deps_;
    sigc::signal<void()> sitesChanged_;
    sigc::signal<void()> activeChanged_;
    sigc::signal<void()> addSiteRequested_;
    sigc::connection storeChanges_;
    sigc::connection addRequests_;
};

}  // namespace qv
