#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/AgentEngine.h"
#include "Platform/Core/Base64.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/BrowserPage.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeServer.h"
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
    static void accumulateCost(AgentEngine& e, std::optional<TokenUsage> usage,
                               std::string_view provider) {
        e.accumulateCost(usage, provider);
    }
    static void setSessionCost(AgentEngine& e, double cost) { e.setSessionCostUSD(cost); }
    static void startRun(AgentEngine& e, Cancellable run) { e.activeTask_ = std::move(run); }
    static std::optional<GitHubClient> gitHub(AgentEngine& e) {
        return test::runUntilDone(e.gitHubAsync());
    }
};

namespace test::engine {

// The live page as a double: answers the controller's scripts from fields the test sets.
class FakePage : public BrowserPage {
public:
    std::optional<std::string> url = std::string("https://acme.example/");
    std::string title = "Acme";
    std::string visibleText = "Welcome to Acme";
    std::vector<std::string> loads;
    std::vector<Json> calls;
    // Answers click and type; the default says what a real page would.
    std::function<Result<PageValue>(const Json& arguments)> onCall;
    // Answers every script that is not one of the snapshot's own.
    std::function<Result<PageValue>(const std::string& script)> onEvaluate;
    std::optional<std::vector<std::uint8_t>> png;

    std::optional<std::string> currentUrl() const override { return url; }
    void load(const std::string& address) override {
        loads.push_back(address);
        url = address;
    }
    Task<Result<PageValue>> evaluate(std::string script, Cancellable) override {
        if (script == "location.href") co_return text(url.value_or(""));
        if (script == "document.title") co_return text(title);
        if (script.find("innerText") != std::string::npos) co_return text(visibleText);
        if (onEvaluate) co_return onEvaluate(script);
        co_return text("");
    }
    Task<Result<PageValue>> callFunction(std::string, Json arguments, Cancellable) override {
        calls.push_back(arguments);
        if (onCall) co_return onCall(arguments);
        co_return text("clicked <button>");
    }
    Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable) override {
        if (png) co_return *png;
        co_return fail(ErrorCode::Unavailable, "no image");
    }

    static Result<PageValue> text(std::string value) {
        PageValue v;
        v.kind = PageValue::Kind::Text;
        v.text = std::move(value);
        return v;
    }
};

// GitHub's contents API for one repository, served from a map of file paths to texts.
class FakeGitHub {
public:
    explicit FakeGitHub(FakeServer& server, std::string owner = "acme", std::string repo = "site")
        : server_(server), prefix_("/repos/" + owner + "/" + repo + "/contents/") {}

    void addFile(const std::string& path, std::string content) { files_[path] = content; }
    // An answer for one path that overrides the repository (an error, a binary file, ...).
    void override(const std::string& path, FakeResponse response) {
        overrides_.emplace(path, std::move(response));
    }

    // Registers a route for every file and folder, and for each path in `missing` a 404.
    void publish(const std::vector<std::string>& missing = {}) {
        std::set<std::string> folders{""};
        for (const auto& [path, content] : files_) {
            for (std::size_t slash = path.find('/'); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                folders.insert(path.substr(0, slash));
            }
        }
        for (const auto& [path, content] : files_) {
            std::string body = dumpJson(Json{{"type", "file"},
                                             {"path", path},
                                             {"sha", "sha-" + path},
                                             {"size", content.size()},
                                             {"encoding", "base64"},
                                             {"content", base64Encode(content)}});
            serve(path, FakeResponse::json(200, body));
        }
        for (const std::string& folder : folders) {
            Json entries = Json::array();
            for (const std::string& sub : folders) {
                if (!sub.empty() && parentOf(sub) == folder) {
                    entries.push_back({{"type", "dir"}, {"path", sub}, {"sha", "d"}});
                }
            }
            for (const auto& [path, content] : files_) {
                if (parentOf(path) == folder) {
                    entries.push_back({{"type", "file"},
                                       {"path", path},
                                       {"sha", "sha-" + path},
                                       {"size", content.size()}});
                }
            }
            serve(folder, FakeResponse::json(200, dumpJson(entries)));
        }
        for (const std::string& path : missing) {
            serve(path, FakeResponse::json(404, R"({"message":"Not Found"})"));
        }
    }

    // The repository paths asked for, in order ("" for the root).
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> out;
        for (const FakeRequest& request : server_.requests()) {
            if (request.path.starts_with(prefix_))
                out.push_back(request.path.substr(prefix_.size()));
        }
        return out;
    }

private:
    static std::string parentOf(const std::string& path) {
        std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    void serve(const std::string& path, FakeResponse response) {
        auto it = overrides_.find(path);
        FakeResponse answer = it != overrides_.end() ? it->second : std::move(response);
        server_.route("GET", prefix_ + path, [answer](const FakeRequest&) { return answer; });
    }

    FakeServer& server_;
    std::string prefix_;
    std::map<std::string, std::string> files_;
    std::map<std::string, FakeResponse> overrides_;
};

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
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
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
