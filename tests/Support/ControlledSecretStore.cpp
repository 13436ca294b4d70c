/*
 * Implements an in-memory secret store whose coroutine calls stop at a Turn before they touch the
 * values. While the store is held, a Turn queues the call until `finish` picks it; otherwise the
 * call is scheduled at once. Both ways end in resumeSoon, which continues the call from the GLib
 * main loop, so a test must run that loop to see a result. The blocking variants skip all this and
 * act immediately.
 */
#include "Support/ControlledSecretStore.h"

#include <glib.h>

namespace qv::test {
namespace {

// The count of calls let go and not yet resumed is shared, so that a resumption still queued
// when the store goes away counts into nothing freed.
struct Resumption {
    std::coroutine_handle<> call;
    std::shared_ptr<std::size_t> letGo;
};

void resumeSoon(std::coroutine_handle<> call, const std::shared_ptr<std::size_t>& letGo) {
    // Counted before the source is queued, so the call stays pending between leaving the waiting
    // list and running.
    ++*letGo;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* resumption = static_cast<Resumption*>(data);
            resumption->call.resume();
            // Lowered only after resume returns, when the call has run to its next wait or its
            // end. It goes through the shared count, as the resumed code may have destroyed the
            // store.
            --*resumption->letGo;
            return G_SOURCE_REMOVE;
        },
        new Resumption{call, letGo}, [](gpointer data) { delete static_cast<Resumption*>(data); });
}

}  // namespace

// Suspends a call until the store lets it go.
struct ControlledSecretStore::Turn {
    ControlledSecretStore* store;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> call) {
        if (store->held_) {
            store->waiting_.push_back(call);
        } else {
            resumeSoon(call, store->letGo_);
        }
    }
    void await_resume() const noexcept {}
};

ControlledSecretStore::~ControlledSecretStore() {
    // Calls still waiting belong to tasks the test abandoned; their frames are never resumed.
    waiting_.clear();
}

// An index out of range does nothing. Later calls move up: with A, B and C waiting, finish(1)
// releases B and C becomes index 1.
void ControlledSecretStore::finish(std::size_t index) {
    if (index >= waiting_.size()) return;
    std::coroutine_handle<> call = waiting_[index];
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
    resumeSoon(call, letGo_);
}

// Oldest first. The calls resume later, from the main loop, so none can join the queue during this
// loop.
void ControlledSecretStore::finishAll() {
    while (!waiting_.empty()) finish(0);
}

Task<Result<std::optional<std::string>>> ControlledSecretStore::read(std::string account) {
    Turn turn{this};
    co_await turn;
    auto it = items_.find(account);
    if (it == items_.end()) co_return std::optional<std::string>();
    co_return std::optional<std::string>(it->second);
}

Task<Result<void>> ControlledSecretStore::write(std::string account, std::string secret) {
    Turn turn{this};
    co_await turn;
    ++writes_;
    items_[account] = std::move(secret);
    co_return Result<void>{};
}

Task<Result<void>> ControlledSecretStore::remove(std::string account) {
    Turn turn{this};
    co_await turn;
    // Counted even when the account holds no value.
    ++writes_;
    items_.erase(account);
    co_return Result<void>{};
}

Result<std::optional<std::string>> ControlledSecretStore::readSync(const std::string& account) {
    ++blockingCalls_;
    auto it = items_.find(account);
    if (it == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
}

Result<void> ControlledSecretStore::writeSync(const std::string& account,
                                              const std::string& secret) {
    ++blockingCalls_;
    ++writes_;
    items_[account] = secret;
    return {};
}

Result<void> ControlledSecretStore::removeSync(const std::string& account) {
    ++blockingCalls_;
    ++writes_;
    items_.erase(account);
    return {};
}

}  // namespace qv::test
