#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/SecretStore.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// All secret access of the application: provider API keys ("apikey." + provider id), the default
// GitHub token ("github.token"), account tokens ("github." + account UUID) and deploy hooks
// ("deployhook." + site UUID). Values are UTF-8 text. No operation reports an error: a read that
// fails for any reason looks exactly like a missing secret.
class Keychain {
public:
    // The application builds it over `LibsecretStore(kAppId)`; tests use `MemorySecretStore`.
    explicit Keychain(std::shared_ptr<SecretStore> store);

    // Blocking: waits for the secret service. Absent when missing, unreadable or not UTF-8.
    std::optional<std::string> get(const std::string& key) const;
    // Stores `value` under `key`, replacing an earlier item. An empty value is stored as an
    // empty secret. A value that is not valid UTF-8 (or holds a NUL) is not stored.
    void set(const std::string& value, const std::string& key);
    // Removes the item; a missing item is no error.
    void remove(const std::string& key);

    // The non-blocking read, for work that must not hold up the main loop. The task keeps the
    // secret store alive, not this object.
    Task<std::optional<std::string>> getAsync(std::string key) const;
    // The non-blocking forms of `set` and `remove`, for work started from a screen. They take
    // effect in the order they were started, whatever the secret service does meanwhile, and a
    // read started after one has finished sees it. The task keeps the secret store alive.
    Task<void> setAsync(std::string value, std::string key);
    Task<void> removeAsync(std::string key);

    // "github.token" without an account, else "github." followed by the upper-case UUID.
    static std::string githubTokenKey(const std::optional<Uuid>& account);

    const std::shared_ptr<SecretStore>& store() const { return store_; }

    struct WriteQueue;

private:
    std::shared_ptr<SecretStore> store_;
    std::shared_ptr<WriteQueue> writes_;
};

}  // namespace qv
