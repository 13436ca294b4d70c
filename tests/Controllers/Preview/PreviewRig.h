#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/ScreenContext.h"
#include "Controllers/Preview/PreviewController.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/SiteAuditor.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeBrowserPage.h"
#include "Support/TempDir.h"

namespace qv::test {

// The objects a preview screen reads, in a temporary folder: one site "Acme" (acme/site on main)
// whose live URL is `liveURL`, a page double, and a window destination the screen can set.
struct PreviewRig {
    explicit PreviewRig(std::optional<std::string> liveURL = std::string("https://acme.example")) {
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        site.name = "Acme";
        site.gitOwner = "acme";
        site.gitRepo = "site";
        site.gitBranch = "main";
        if (liveURL) site.deploymentConfig["liveURL"] = *liveURL;
        settings->setWorkspaces({site});
        settings->setActiveWorkspaceID(site.id);
        // A page call made to hang stays hanging until the test lets it go, however long a busy
        // machine takes to lay out what it checks meanwhile.
        browser = std::make_shared<BrowserController>(notifications, std::chrono::hours(1));
        preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        engine = std::make_shared<AgentEngine>(settings, browser, preferences);
    }

    ScreenContext context() {
        ScreenContext ctx;
        ctx.settings = settings;
        ctx.engine = engine;
        ctx.browser = browser;
        ctx.preferences = preferences;
        ctx.keychain = keychain;
        ctx.notifications = &notifications;
        return ctx;
    }

    // A window destination the screen can set, recorded in `navigations`; "Refresh Preview"
    // posted on `refreshRequests`.
    WindowHooks hooks() {
        WindowHooks hooks;
        hooks.destination = [this] { return destination; };
        hooks.navigateTo = [this](Destination to) {
            destination = to;
            navigations.push_back(to);
        };
        hooks.refreshPreviewRequests = [this](std::function<void()> slot) {
            return refreshRequests.connect(std::move(slot));
        };
        hooks.showNotice = [this](const std::string& text) { notices.push_back(text); };
        return hooks;
    }

    // What a preview screen's controller gets from the window, with the rig's navigation.
    PreviewController::Dependencies dependencies() {
        PreviewController::Dependencies deps;
        deps.settings = settings;
        deps.engine = engine;
        deps.browser = browser;
        deps.preferences = preferences;
        deps.hooks = hooks();
        return deps;
    }

    // Registers the page double at `url`, answering the markup read with `markup`.
    void showPage(const std::string& url, const std::string& markup = "<html></html>") {
        page->url = url;
        page->answers[SiteAuditor::kPageMarkupScript] = FakeBrowserPage::text(markup);
        browser->registerPage(page);
    }

    void report(const std::string& type, Json fields) {
        fields["type"] = type;
        browser->inspector()->ingest(fields);
    }
    void console(const std::string& level, const std::string& text) {
        report("console", Json{{"level", level}, {"text", text}});
    }

    TempDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> settings;
    AppNotifications notifications;
    std::shared_ptr<BrowserController> browser;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<AgentEngine> engine;
    std::shared_ptr<FakeBrowserPage> page = std::make_shared<FakeBrowserPage>();
    SiteWorkspace site;
    std::optional<Destination> destination = Destination::Preview;
    std::vector<Destination> navigations;
    std::vector<std::string> notices;
    sigc::signal<void()> refreshRequests;
};

}  // namespace qv::test
