#pragma once

#include <sigc++/signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "Platform/Core/Uuid.h"

namespace qv {

class SettingsStore;

// Which GitHub tokens are stored, read from the secret store in the background and kept here so
// that a screen can ask while it draws without waiting on the keyring. Refreshed when it is made
// and whenever the store announces a change of accounts or of the default token. Main thread only;
// create it with std::make_shared.
class TokenPresence : public std::enable_shared_from_this<TokenPresence> {
public:
    static std::shared_ptr<TokenPresence> create(std::shared_ptr<SettingsStore> settings);
    ~TokenPresence();

    // False until the first refresh has finished.
    bool known() const { return known_; }
    // Whether a non-empty token is stored for the account ("github.token" without one).
    bool hasToken(const std::optional<Uuid>& account) const;

    void refresh();

    // Emitted when a refresh finishes with a different answer.
    sigc::signal<void()>& signalChanged() { return changed_; }

private:
    explicit TokenPresence(std::shared_ptr<SettingsStore> settings);

    std::weak_ptr<SettingsStore> settings_;
    bool known_ = false;
    bool defaultPresent_ = false;
    std::set<Uuid> accounts_;
    std::uint64_t generation_ = 0;
    sigc::signal<void()> changed_;
    sigc::connection storeChanges_;
};

}  // namespace qv
