#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/CommandCenter/CommandCenterContent.h"
#include "Controllers/CommandCenter/StatTileModel.h"
#include "Controllers/Shared/WindowHooks.h"
#include "Models/CommitEntry.h"
#include "Models/SiteWorkspace.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

class AgentEngine;
class HttpClient;
class SettingsStore;

// The dashboard's state and effects: what the header and tiles show, the active site's recent
// commits, and the quick actions. Main thread only. Create it with std::make_shared; a commit
// load in flight holds it weakly, so a controller that goes away takes its load with it.
class CommandCenterController : public std::enable_shared_from_this<CommandCenterController> {
public:
    static constexpr int kCommitLimit = 5;

    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<AgentEngine> engine;
        std::shared_ptr<HttpClient> http;
        // The GitHub REST root; the production API when empty.
        std::string gitHubBaseURL;
        // New Chat asks through them; the other quick actions name window commands.
        WindowHooks hooks;
    };

    explicit CommandCenterController(Dependencies dependencies);
    ~CommandCenterController();
    CommandCenterController(const CommandCenterController&) = delete;
    CommandCenterController& operator=(const CommandCenterController&) = delete;

    // Read in place, not copied: valid until the stored sites change.
    const SiteWorkspace* activeSite() const;
    std::vector<StatTileModel> statTiles() const;

    // The newest commits of the active site's branch, as last loaded.
    const std::vector<CommitEntry>& recentCommits() const { return recentCommits_; }
    // True while the current load waits for GitHub.
    bool isLoadingCommits() const { return loadingCommits_; }

    // The sites, the active site, the provider choice, the staged changes or the session cost
    // changed: the header and tiles need building again.
    sigc::signal<void()>& signalContentChanged() { return contentChanged_; }
    // The commit list or the loading flag changed.
    sigc::signal<void()>& signalCommitsChanged() { return commitsChanged_; }

    // The view is on screen: loads the commits now, and again whenever another site becomes
    // active. Each load supersedes the one before; a superseded load changes nothing.
    void startLoading();
    // The view left the screen: the load in flight is cancelled and its result dropped.
    void stopLoading();

    // New Chat: asks first when changes are staged, and shows the Agent once the chat began.
    void newChat();
    // Leaves the suggestion's prompt for the chat composer, starts a new chat and opens it.
    void askAgent(const DashboardSuggestion& suggestion);
    // The invitation shown when there is no site.
    void addSite();

private:
    static Task<void> load(std::weak_ptr<CommandCenterController> weak, std::uint64_t generation,
                           Cancellable cancel);
    bool isCurrent(std::uint64_t generation, const Cancellable& cancel) const;
    void beginLoad();
    void cancelLoad();
    void publishCommits(std::vector<CommitEntry> commits, bool loading);
    void settingsChanged();

    Dependencies deps_;
    std::string gitHubBaseURL_;
    sigc::signal<void()> contentChanged_;
    sigc::signal<void()> commitsChanged_;
    sigc::connection settingsConnection_;
    sigc::connection engineConnection_;

    std::vector<CommitEntry> recentCommits_;
    bool loadingCommits_ = false;
    bool following_ = false;
    // The active site the current load is for; a change of it starts a new load.
    std::optional<Uuid> loadedSiteID_;
    std::uint64_t generation_ = 0;
    Cancellable cancel_;
};

}  // namespace qv
