/*
 * Keeps an in-memory answer to which GitHub tokens exist, so that `hasToken` never reads the
 * keychain itself. A refresh takes the account list from the settings store, reads the tokens one
 * after another in a coroutine, and delivers the result in one piece. Refreshes may overlap; a
 * generation number decides which result counts.
 */
#include "Controllers/Shared/TokenPresence.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Keychain.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

namespace {

// One refresh's whole result, gathered apart from the object so that callers never see a half-read
// mix. `accounts` holds only ids with a non-empty token.
struct Answer {
    bool defaultPresent = false;
    std::set<Uuid> accounts;
};

// The parameters are taken by value because the coroutine can resume after `refresh` has returned,
// when references to its locals would dangle.
Task<void> readAll(std::weak_ptr<TokenPresence> weak, std::shared_ptr<Keychain> keychain,
                   std::vector<Uuid> accounts,
                   std::function<void(TokenPresence&, Answer)> deliver) {
    Answer answer;
    auto readDefault = keychain->getAsync(Keychain::githubTokenKey(std::nullopt));
    std::optional<std::string> token = co_await std::move(readDefault);
    answer.defaultPresent = token && !token->empty();
    for (const Uuid& id : accounts) {
        auto read = keychain->getAsync(Keychain::githubTokenKey(id));
        std::optional<std::string> accountToken = co_await std::move(read);
        if (accountToken && !accountToken->empty()) answer.accounts.insert(id);
    }
    // The object is held only weakly during the reads, so it may be gone by now; the answer is
    // then dropped.
    if (auto self = weak.lock()) deliver(*self, std::move(answer));
}

}  // namespace

std::shared_ptr<TokenPresence> TokenPresence::create(std::shared_ptr<SettingsStore> settings) {
    std::shared_ptr<TokenPresence> presence(new TokenPresence(settings));
    // A strong pointer in the slot, which the object's own connection refers to, would keep the
    // object alive through the store's signal.
    std::weak_ptr<TokenPresence> weak = presence;
    presence->storeChanges_ =
        settings->signalChanged().connect([weak](SettingsStore::Property property) {
            // Setting the default token announces itself as a readiness change.
            if (property != SettingsStore::Property::GithubAccounts &&
                property != SettingsStore::Property::ReadyWorkspaceIDs) {
                return;
            }
            if (auto self = weak.lock()) self->refresh();
        });
    // The first refresh waits until a shared_ptr owns the object; inside the constructor
    // `weak_from_this` would still be empty.
    presence->refresh();
    return presence;
}

TokenPresence::TokenPresence(std::shared_ptr<SettingsStore> settings)
    : settings_(std::move(settings)) {}

TokenPresence::~TokenPresence() { storeChanges_.disconnect(); }

bool TokenPresence::hasToken(const std::optional<Uuid>& account) const {
    return account ? accounts_.contains(*account) : defaultPresent_;
}

void TokenPresence::refresh() {
    auto settings = settings_.lock();
    // Once the store is gone, the last answer stays as it was.
    if (!settings) return;
    std::vector<Uuid> accounts;
    for (const auto& account : settings->githubAccounts()) accounts.push_back(account.id);
    // With refreshes 1 and 2 under way, `generation_` is 2, so answer 1 is ignored whether it
    // arrives before or after answer 2.
    const std::uint64_t ticket = ++generation_;
    auto deliver = [ticket](TokenPresence& self, Answer answer) {
        // A refresh started later knows better, even when it finished first.
        if (self.generation_ != ticket) return;
        // The first answer counts as different even when it found no token, so listeners learn
        // that `known` has turned true.
        const bool different = !self.known_ || self.defaultPresent_ != answer.defaultPresent ||
                               self.accounts_ != answer.accounts;
        self.known_ = true;
        self.defaultPresent_ = answer.defaultPresent;
        self.accounts_ = std::move(answer.accounts);
        if (different) self.changed_.emit();
    };
    detach(readAll(weak_from_this(), settings->keychain(), std::move(accounts), deliver));
}

}  // namespace qv
