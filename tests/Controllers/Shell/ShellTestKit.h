/*
 * Builds one connected set of services for shell and sites tests and hands it out in the shapes
 * the screens take. The members are created in declaration order, with later ones built from the
 * paths and services above them. The methods then pack the same shared pointers into a context or
 * a dependency struct, so a change a test makes through `settings` or `engine` reaches the objects
 * the code under test holds.
 */
#pragma once

#include <chrono>
#include <memory>

#include "App/ScreenContext.h"
#include "Controllers/Shell/RootController.h"
#include "Controllers/Sites/SitesController.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Update/UpdateChecker.h"
#include "Support/TempDir.h"

namespace qv::test {

// The long-lived objects a shell view reads, over temporary files and an in-memory keyring,
// with an event hub of its own. Onboarding counts as done unless a test says otherwise.
struct ShellWorld {
    // Declared first, so it exists before the stores that take paths in it and is destroyed after
    // the world has dropped its own references to them.
    TempDir dir;
    // Held by value, and context() gives out its address, so the world must outlive the contexts
    // made from it.
    AppNotifications notifications;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> settings =
        std::make_shared<SettingsStore>(dir / "settings.json", keychain, dir / "production.json");
    std::shared_ptr<Preferences> preferences =
        std::make_shared<Preferences>(dir / "preferences.ini");
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    std::shared_ptr<BrowserController> browser = std::make_shared<BrowserController>(notifications);
    std::shared_ptr<ConversationStore> conversations =
        std::make_shared<ConversationStore>(dir / "conversations.json");
    // This initializer calls a member function while the world is still being built. That function
    // reads `dir` and `http`, so both must stay declared above this line.
    std::shared_ptr<UpdateChecker> updater = std::make_shared<UpdateChecker>(updaterEnvironment());
    std::shared_ptr<AgentEngine> engine = std::make_shared<AgentEngine>(
        settings, browser, preferences, AgentEngine::Options{.http = http});

    explicit ShellWorld(bool onboarded = true) { settings->setHasCompletedOnboarding(onboarded); }

    UpdateChecker::Environment updaterEnvironment() {
        UpdateChecker::Environment environment;
        environment.http = http;
        environment.currentVersion = "1.0.0";
        environment.cachesFolder = dir / "cache";
        environment.privateTempFolder = dir / "private";
        // Stands in for quitting: it just returns false, so the test process keeps running.
        environment.requestQuit = [] { return false; };
        return environment;
    }

    ScreenContext context() {
        return ScreenContext{
            .settings = settings,
            .engine = engine,
            .conversations = conversations,
            .browser = browser,
            .updater = updater,
            .preferences = preferences,
            .keychain = keychain,
            .http = http,
            .gitHubBaseURL = "http://127.0.0.1:9",
            .notifications = &notifications,
        };
    }

    // The window controller's services.
    RootController::Dependencies root() {
        return {
            .settings = settings,
            .engine = engine,
            .conversations = conversations,
            .updater = updater,
            .preferences = preferences,
        };
    }

    // A sites screen's services as the window hands them, with the window's `hooks`.
    SitesController::Dependencies sitesDependencies(WindowHooks hooks = {}) {
        // `hooks` is the one part that differs per call; the rest are the world's own services.
        return {
            .settings = settings,
            .engine = engine,
            .http = http,
            .keychain = keychain,
            .gitHubBaseURL = "http://127.0.0.1:9",
            .hooks = std::move(hooks),
        };
    }
};

}  // namespace qv::test
