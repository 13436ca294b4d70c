#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeGitHub.h"
#include "Support/FakeServer.h"
#include "Support/FakeSnapshotPage.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {

// Reaches the engine's run-loop internals, which only the run loop itself calls.
class AgentEngineTestPeer {
public:
    static void setState(AgentEngine& e, AgentState s) { e.setState(s); }
    static void beginStream(AgentEngine& e) { e.beginStream(); }
    static void endStream(AgentEngine& e) { e.endStream(); }
    static const std::string& streamBuffer(const AgentEngine& e) { return e.streamBuffer_; }
    static std::optional<std::string> storedReasoning(const AgentEngine& e,
                                                      const LLMResponse& response) {
        return e.storedReasoning(response);
    }
    static void finalizeInterruptedRun(AgentEngine& e, std::optional<std::string> notice) {
        e.finalizeInterruptedRun(std::move(notice));
    }
    static void setLiveToolEvents(AgentEngine& e, std::vector<ToolEvent> events) {
        e.setLiveToolEvents(std::move(events));
    }
    static void setPendingChanges(AgentEngine& e, std::vector<PendingChange> changes) {
        e.setPendingChanges(std::move(changes));
    }
    static void setLastError(AgentEngine& e, std::optional<std::string> error) {
        e.setLastError(std::move(error));
    }
    static void accumulateCost(AgentEngine& e, std::optional<TokenUsage> usage,
                               std::string_view provider) {
        e.accumulateCost(usage, provider);
    }
    static void setSessionCost(AgentEngine& e, double cost) { e.setSessionCostUSD(cost); }
    static void startRun(AgentEngine& e, Cancellable run) { e.activeTask_ = std::move(run); }
    static bool autosavePending(const AgentEngine& e) { return e.autosaveTask_.pending(); }
    // A run holds the gate until its coroutine has returned, so a free gate and no run in hand
    // mean every send or headless run has wound down and can publish nothing more.
    static bool runsWoundDown(const AgentEngine& e) {
        return !e.runGate_->busy() && !e.activeTask_ && !e.headlessRun_;
    }
    static std::optional<GitHubClient> gitHub(AgentEngine& e) {
        return test::runUntilDone(e.gitHubAsync());
    }
};

namespace test::engine {

// One engine with a site "acme/site" on branch "main", a token, a page double and a loopback
// GitHub. Everything lives in a temporary folder.
struct EngineRig {
    TempDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> settings;
    AppNotifications notifications;
    std::shared_ptr<BrowserController> browser;
    std::shared_ptr<Preferences> preferences;
    FakeServer server;
    FakeGitHub github{server};
    std::shared_ptr<FakeSnapshotPage> page = std::make_shared<FakeSnapshotPage>();
    std::shared_ptr<AgentEngine> engine;
    std::shared_ptr<ConversationStore> conversations;
    SiteWorkspace site;

    explicit EngineRig(bool withSite = true, bool withToken = true) {
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain);
        if (withSite) {
            site.name = "Acme";
            site.gitOwner = "acme";
            site.gitRepo = "site";
            site.gitBranch = "main";
            settings->setWorkspaces({site});
            settings->setActiveWorkspaceID(site.id);
        }
        if (withToken) {
            keychain->set("test-token", Keychain::githubTokenKey(std::nullopt));
        }
        browser = std::make_shared<BrowserController>(notifications);
        preferences = std::make_shared<Preferences>(dir / "preferences.ini");
        AgentEngine::Options options;
        options.gitHubBaseURL = server.url();
        options.autosaveDelay = kAutosaveDelay;
        options.wallClock = [this] { return clock; };
        engine = std::make_shared<AgentEngine>(settings, browser, preferences, options);
        conversations = std::make_shared<ConversationStore>(dir / "conversations.json");
    }

    // Shorter than the real delay, long enough to tell a debounced save from an early one.
    static constexpr std::chrono::milliseconds kAutosaveDelay{200};

    void showPreview() { browser->registerPage(page); }

    std::int64_t clock = 1'000'000'000;
};

}  // namespace test::engine
}  // namespace qv
