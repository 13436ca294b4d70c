#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/History/HistoryRules.h"
#include "Models/CommitEntry.h"
#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Date.h"

namespace qv {

class HttpClient;
class SettingsStore;

// The history screen's state and its loads: one page of a site's recent commits, searched and
// grouped by day. Only the newest load writes anything, and `isLoading` holds exactly while it
// runs; leaving a site cancels its requests. Main thread only; create with `create`.
class HistoryController : public std::enable_shared_from_this<HistoryController> {
public:
    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::string gitHubBaseURL;
        std::shared_ptr<HttpClient> http;
        std::function<Date()> clock = [] { return qv::now(); };
    };

    static std::shared_ptr<HistoryController> create(Dependencies dependencies);
    ~HistoryController();

    const std::optional<Uuid>& selectedWorkspaceID() const { return chosen_; }
    const std::optional<CommitEntry>& selectedCommit() const { return selected_; }
    const std::vector<CommitEntry>& commits() const { return commits_; }
    // Changes whenever `commits()` is replaced by a load.
    std::uint64_t commitsVersion() const { return commitsVersion_; }
    const std::string& search() const { return search_; }
    bool isLoading() const { return loading_; }
    const std::optional<std::string>& errorMessage() const { return error_; }

    std::optional<SiteWorkspace> scopeSite() const;
    std::string scopeLabel() const;
    // The scope site's branch; empty without a scope site.
    std::string branch() const;
    const std::vector<SiteWorkspace>& sites() const;

    // Positions in `commits()` that match the search, in fetched order.
    const std::vector<std::size_t>& filtered() const { return filtered_; }
    std::vector<history_rules::DayGroup> groups() const;
    HistoryContent content() const;

    // The screen is shown: the site's load starts, and later ones follow changes of the site.
    void appeared();
    // The screen is gone: the running requests stop and nothing more is written.
    void disappeared();

    void chooseSite(std::optional<Uuid> site);
    void setSearch(std::string text);
    // "Refresh" and "Try Again".
    void refresh();
    void select(const CommitEntry& commit);
    void closeDetails();

    sigc::signal<void()>& signalChanged() { return changed_; }

private:
    explicit HistoryController(Dependencies dependencies);
    struct Access;

    std::optional<Uuid> scopeKey() const;
    void followScope();
    void startLoad();
    void setCommits(std::vector<CommitEntry> commits);
    void changed() { changed_.emit(); }

    Dependencies deps_;
    std::optional<Uuid> chosen_;
    std::optional<CommitEntry> selected_;
    std::vector<CommitEntry> commits_;
    std::uint64_t commitsVersion_ = 0;
    history_rules::CommitIndex index_;
    std::vector<std::size_t> filtered_;
    std::string search_;
    bool loading_ = false;
    std::optional<std::string> error_;

    bool shown_ = false;
    std::optional<Uuid> loadedKey_;
    std::uint64_t generation_ = 0;
    Cancellable scopeCancel_;
    sigc::signal<void()> changed_;
    sigc::connection storeChanges_;
};

}  // namespace qv
