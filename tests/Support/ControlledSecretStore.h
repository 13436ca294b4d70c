#pragma once

#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/SecretStore.h"

namespace qv::test {

// A secret store whose asynchronous calls finish only when the test lets them, in the order the
// test picks, and which counts the blocking calls a screen must never make. Values live in
// memory; a call's outcome is decided when it finishes, as with a real secret service.
class ControlledSecretStore final : public SecretStore {
public:
    ControlledSecretStore() = default;
    ~ControlledSecretStore() override;
    ControlledSecretStore(const ControlledSecretStore&) = delete;
    ControlledSecretStore& operator=(const ControlledSecretStore&) = delete;

    Task<Result<std::optional<std::string>>> read(std::string account) override;
    Task<Result<void>> write(std::string account, std::string secret) override;
    Task<Result<void>> remove(std::string account) override;
    Result<std::optional<std::string>> readSync(const std::string& account) override;
    Result<void> writeSync(const std::string& account, const std::string& secret) override;
    Result<void> removeSync(const std::string& account) override;

    // While held, asynchronous calls wait for `finish`; otherwise each finishes on the next turn
    // of the main loop.
    void hold(bool held) { held_ = held; }
    // Calls waiting now.
    std::size_t waiting() const { return waiting_.size(); }
    // Calls begun whose callers have not yet taken their answer in: waiting, or let go and not
    // yet resumed. At 0, whatever the answers set off has run up to its next wait.
    std::size_t pending() const { return waiting_.size() + *letGo_; }
    // Lets the waiting call at `index` (0 = the oldest) finish on the next turn of the main loop.
    void finish(std::size_t index);
    void finishAll();

    // Set up a value without counting it.
    void put(const std::string& account, std::string value) { items_[account] = std::move(value); }
    const std::map<std::string, std::string>& items() const { return items_; }
    // Blocking reads, writes and removals since the last `resetCounts`.
    int blockingCalls() const { return blockingCalls_; }
    // Writes and removals of either kind.
    int writes() const { return writes_; }
    void resetCounts() { blockingCalls_ = writes_ = 0; }

    struct Turn;

private:
    std::map<std::string, std::string> items_;
    bool held_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
    std::shared_ptr<std::size_t> letGo_ = std::make_shared<std::size_t>(0);
    int blockingCalls_ = 0;
    int writes_ = 0;
};

}  // namespace qv::test
