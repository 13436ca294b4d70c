/*
 * Loads the commits of the site in scope and keeps the list, search result and selection that the
 * history screen shows. Showing the screen, a refresh or a change of site leads to startLoad(),
 * which takes a new ticket from the generation counter and detaches a coroutine. After each wait
 * the coroutine goes on only if the controller still exists and its ticket is the newest, so a
 * late answer cannot overwrite a newer one. New lists go through setCommits(), which rebuilds what
 * is derived from them.
 */
#include "Controllers/History/HistoryController.h"

#include <algorithm>
#include <utility>

#include "Controllers/History/CommitDates.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {

// Nested so that the coroutine can reach private members while holding just a weak pointer. Its
// parameters are taken by value, because they live in the coroutine frame and references could
// dangle across a wait.
struct HistoryController::Access {
    static Task<void> load(std::weak_ptr<HistoryController> weak, std::uint64_t ticket,
                           SiteWorkspace site, Cancellable cancel,
                           std::weak_ptr<SettingsStore> settings, std::string baseURL,
                           std::shared_ptr<HttpClient> http) {
        auto lookUp = settings_store_operations::resolvedGitHubTokenAsync(settings, site);
        std::optional<std::string> token = co_await std::move(lookUp);
        auto self = weak.lock();
        if (!self || self->generation_ != ticket) co_return;
        if (!token || token->empty()) {
            self->error_ = std::string(history_rules::kNoToken);
            self->setCommits({});
            // This is the newest load; an older one still running will write nothing, so the
            // loading state ends here.
            self->loading_ = false;
            self->changed();
            co_return;
        }
        // Set only once a token is found, so looking it up does not itself show the loading state.
        self->loading_ = true;
        self->error_.reset();
        self->changed();
        // Gives up the strong reference before the network wait, so the controller can be
        // destroyed meanwhile; its destructor then cancels the request.
        self.reset();

        GitHubClient client(std::move(*token), baseURL, std::move(http));
        auto request = client.commits(site.gitOwner, site.gitRepo, site.gitBranch,
                                      history_rules::kCommitLimit, cancel);
        auto fetched = co_await std::move(request);
        self = weak.lock();
        if (!self || self->generation_ != ticket) co_return;
        if (fetched) {
            self->setCommits(std::move(*fetched));
            // The details stay open only for a commit that is also in the new list. A failed
            // request takes the other branch, which keeps the old commits and selection and adds
            // the error.
            if (self->selected_ && std::find(self->commits_.begin(), self->commits_.end(),
                                             *self->selected_) == self->commits_.end()) {
                self->selected_.reset();
            }
        } else {
            self->error_ = userMessage(fetched.error());
        }
        self->loading_ = false;
        self->changed();
    }
};

std::shared_ptr<HistoryController> HistoryController::create(Dependencies dependencies) {
    std::shared_ptr<HistoryController> controller(new HistoryController(std::move(dependencies)));
    std::weak_ptr<HistoryController> weak = controller;
    controller->storeChanges_ = controller->deps_.settings->signalChanged().connect(
        [weak](SettingsStore::Property property) {
            if (!SettingsStore::touchesSites(property)) return;
            if (auto self = weak.lock()) {
                // Runs before the signal, so listeners find a load for a new scope already
                // started. The signal goes out even when the scope is the same, as the list of
                // sites may differ.
                self->followScope();
                self->changed();
            }
        });
    return controller;
}

HistoryController::HistoryController(Dependencies dependencies) : deps_(std::move(dependencies)) {}

HistoryController::~HistoryController() {
    storeChanges_.disconnect();
    scopeCancel_.cancel();
}

const std::vector<SiteWorkspace>& HistoryController::sites() const {
    return deps_.settings->workspaces();
}

std::optional<SiteWorkspace> HistoryController::scopeSite() const {
    return history_rules::scopeSite(
        sites(), settings_store_operations::activeWorkspace(*deps_.settings), chosen_);
}

std::string HistoryController::scopeLabel() const {
    return history_rules::scopeLabel(sites(), chosen_);
}

std::string HistoryController::branch() const {
    auto site = scopeSite();
    return site ? site->gitBranch : std::string();
}

std::vector<history_rules::DayGroup> HistoryController::groups() const {
    // Today is worked out from the clock at each call, so the day labels are right after midnight
    // without a new load.
    return history_rules::groupByDay(commits_, index_, filtered_,
                                     commit_dates::localDay(deps_.clock()));
}

HistoryContent HistoryController::content() const {
    return history_rules::content(!sites().empty(), loading_, !commits_.empty(), error_.has_value(),
                                  !filtered_.empty(), search_);
}

void HistoryController::appeared() {
    if (shown_) return;
    shown_ = true;
    // disappeared() cancelled the previous one, and a load must not start with a cancelled
    // request. The key is noted as well, so followScope() does not load the same site again.
    scopeCancel_ = Cancellable();
    loadedKey_ = scopeKey();
    startLoad();
}

void HistoryController::disappeared() {
    shown_ = false;
    scopeCancel_.cancel();
    // Whatever is still running belongs to a screen that is gone.
    ++generation_;
}

void HistoryController::chooseSite(std::optional<Uuid> site) {
    chosen_ = site;
    // Does nothing while the screen is hidden; the choice is kept, and appeared() loads for it.
    followScope();
    changed();
}

void HistoryController::setSearch(std::string text) {
    if (text == search_) return;
    search_ = std::move(text);
    filtered_ = history_rules::filterCommits(index_, search_);
    changed();
}

void HistoryController::refresh() {
    if (!shown_) return;
    startLoad();
}

void HistoryController::select(const CommitEntry& commit) {
    selected_ = commit;
    changed();
}

void HistoryController::closeDetails() {
    if (!selected_) return;
    selected_.reset();
    changed();
}

std::optional<Uuid> HistoryController::scopeKey() const {
    auto site = scopeSite();
    return site ? std::optional<Uuid>(site->id) : std::nullopt;
}

void HistoryController::followScope() {
    if (!shown_) return;
    // Two empty keys are equal too, so having no site both before and after starts nothing.
    auto key = scopeKey();
    // Only another site starts a load: edits of the shown site's other fields do not.
    if (key == loadedKey_) return;
    loadedKey_ = key;
    scopeCancel_.cancel();
    scopeCancel_ = Cancellable();
    startLoad();
}

void HistoryController::startLoad() {
    // Counted up even when no site is left, so older loads are outdated in that case as well. If a
    // load holds ticket 5 and a refresh takes 6, the first finds 5 unequal to 6 and leaves without
    // writing.
    const std::uint64_t ticket = ++generation_;
    auto site = scopeSite();
    if (!site) {
        setCommits({});
        loading_ = false;
        changed();
        return;
    }
    detach(Access::load(weak_from_this(), ticket, std::move(*site), scopeCancel_, deps_.settings,
                        deps_.gitHubBaseURL, deps_.http));
}

void HistoryController::setCommits(std::vector<CommitEntry> commits) {
    commits_ = std::move(commits);
    ++commitsVersion_;
    // The index is built from the new commits and the filter from the new index, so the order
    // matters. groups() reads all three together, and the current search stays in force across a
    // reload.
    index_ = history_rules::CommitIndex::of(commits_);
    filtered_ = history_rules::filterCommits(index_, search_);
}

}  // namespace qv
