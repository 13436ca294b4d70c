/*
 * Edits the site and account lists by copying them, changing the copy and assigning it back, and
 * recomputes three cached sets from the secret store: sites with a usable GitHub token, providers
 * with a key, and token keys that hold text. A refresh takes its inputs and a numbered ticket from
 * the store, then runs as a detached coroutine that assigns its result only while that ticket is
 * the newest. Secret writes await the keychain first and then update or refresh the cached sets.
 * The connection made by watch turns later site and account changes into new refreshes.
 */
#include "Services/Settings/SettingsStoreOperations.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "Models/ProviderCatalog.h"
#include "Platform/Core/Text.h"
#include "Services/GitHub/GitHubError.h"

namespace qv::settings_store_operations {

namespace {

// Each set has its own counter, so starting a readiness refresh does not cancel a token refresh
// that is still running.
enum class DerivedSet { Readiness, PairedProviders, GitHubTokens };

// The newest refresh of each set per store; an older one finishing later must not win.
std::uint64_t& generation(const SettingsStore& store, DerivedSet set) {
    // A missing entry starts at 0, so the first ticket is 1. Entries are kept and only count up: a
    // store later created at the same address continues the count and cannot match an old ticket.
    static std::map<std::pair<const SettingsStore*, DerivedSet>, std::uint64_t> generations;
    return generations[{&store, set}];
}

// An empty secret counts as none, here and in everything built on it.
bool present(const std::optional<std::string>& secret) { return secret && !secret->empty(); }

using Pairs = std::vector<std::pair<Uuid, std::optional<Uuid>>>;

// Everything is passed by value because the caller returns before the first keychain read
// finishes; a reference into the store could dangle by then.
Task<void> computeReadiness(std::weak_ptr<SettingsStore> weak, std::shared_ptr<Keychain> keychain,
                            Pairs pairs, std::uint64_t ticket) {
    // With no site nothing is ready, and the keychain stays closed: opening it is a key exchange.
    std::optional<std::string> defaultToken;
    if (!pairs.empty()) {
        Task<std::optional<std::string>> readDefault =
            keychain->getAsync(Keychain::githubTokenKey(std::nullopt));
        defaultToken = co_await std::move(readDefault);
    }
    // Read once for the whole run, as it decides for every site without a working account token.
    // With no default token, site A whose account holds "x" is ready, while site B without an
    // account is not.
    const bool defaultCounts = present(defaultToken);
    std::set<Uuid> ready;
    for (const auto& [site, account] : pairs) {
        bool accountCounts = false;
        if (account) {
            Task<std::optional<std::string>> read =
                keychain->getAsync(Keychain::githubTokenKey(account));
            std::optional<std::string> token = co_await std::move(read);
            accountCounts = present(token);
        }
        if (accountCounts || defaultCounts) ready.insert(site);
    }
    // Locked only after the last wait, so a slow keychain does not prolong the store's life. The
    // null test must come before the ticket test, which dereferences the store.
    auto store = weak.lock();
    if (!store || generation(*store, DerivedSet::Readiness) != ticket) co_return;
    if (store->readyWorkspaceIDs() != ready) store->assignReadyWorkspaceIDs(std::move(ready));
}

Task<void> computePairedProviders(std::weak_ptr<SettingsStore> weak,
                                  std::shared_ptr<Keychain> keychain, std::vector<std::string> ids,
                                  std::uint64_t ticket) {
    std::set<std::string> paired;
    for (const std::string& id : ids) {
        Task<std::optional<std::string>> read = keychain->getAsync("apikey." + id);
        std::optional<std::string> key = co_await std::move(read);
        if (present(key)) paired.insert(id);
    }
    auto store = weak.lock();
    if (!store || generation(*store, DerivedSet::PairedProviders) != ticket) co_return;
    if (store->pairedProviderIDs() != paired) store->assignPairedProviderIDs(std::move(paired));
}

Task<void> computeGitHubTokens(std::weak_ptr<SettingsStore> weak,
                               std::shared_ptr<Keychain> keychain, std::vector<std::string> keys,
                               std::uint64_t ticket) {
    std::set<std::string> holding;
    for (const std::string& key : keys) {
        Task<std::optional<std::string>> read = keychain->getAsync(key);
        std::optional<std::string> token = co_await std::move(read);
        if (present(token)) holding.insert(key);
    }
    auto store = weak.lock();
    if (!store || generation(*store, DerivedSet::GitHubTokens) != ticket) co_return;
    if (store->gitHubTokenKeys() != holding) store->assignGitHubTokenKeys(std::move(holding));
}

// After a write of a token whose outcome is known: no read needed, and a refresh still running
// from before the write must not put the old state back.
void noteGitHubToken(SettingsStore& store, const std::string& key, bool holdsText) {
    // A refresh started with ticket 4 finds 5 here when it finishes and drops its result.
    ++generation(store, DerivedSet::GitHubTokens);
    std::set<std::string> keys = store.gitHubTokenKeys();
    // Both branches edit the copy and are true only when it really changed, so storing a new token
    // over an old one assigns nothing.
    if (holdsText ? keys.insert(key).second : keys.erase(key) > 0) {
        store.assignGitHubTokenKeys(std::move(keys));
    }
}

Task<std::optional<std::string>> readToken(std::shared_ptr<Keychain> keychain,
                                           std::optional<Uuid> account) {
    // An account token that is absent or empty falls through to the default: "" for the account
    // and "abc" as default gives "abc".
    if (account) {
        Task<std::optional<std::string>> read =
            keychain->getAsync(Keychain::githubTokenKey(account));
        std::optional<std::string> token = co_await std::move(read);
        if (present(token)) co_return token;
    }
    Task<std::optional<std::string>> read =
        keychain->getAsync(Keychain::githubTokenKey(std::nullopt));
    co_return co_await std::move(read);
}

}  // namespace

std::optional<SiteWorkspace> activeWorkspace(const SettingsStore& store) {
    const SiteWorkspace* site = activeWorkspaceInPlace(store);
    if (site == nullptr) return std::nullopt;
    return *site;
}

const SiteWorkspace* activeWorkspaceInPlace(const SettingsStore& store) {
    const auto& sites = store.workspaces();
    // An active id that matches no site is not an error: with sites A and B and active id C the
    // loop finds nothing and A is returned.
    if (const auto& active = store.activeWorkspaceID()) {
        for (const SiteWorkspace& site : sites) {
            if (site.id == *active) return &site;
        }
    }
    return sites.empty() ? nullptr : &sites.front();
}

void addWorkspace(SettingsStore& store, SiteWorkspace site) {
    // Taken before the site is moved into the list.
    const Uuid id = site.id;
    std::vector<SiteWorkspace> sites = store.workspaces();
    sites.push_back(std::move(site));
    store.setWorkspaces(std::move(sites));
    // Set after the list, so observers told of the new active id can already find its site. An id
    // that is already set stays, even if it names no site.
    if (!store.activeWorkspaceID()) store.setActiveWorkspaceID(id);
}

void updateWorkspace(SettingsStore& store, SiteWorkspace site) {
    std::vector<SiteWorkspace> sites = store.workspaces();
    for (SiteWorkspace& existing : sites) {
        if (existing.id == site.id) {
            existing = std::move(site);
            store.setWorkspaces(std::move(sites));
            // Must leave the loop here, since the list being iterated has just been moved away.
            return;
        }
    }
}

void deleteWorkspace(SettingsStore& store, Uuid id) {
    std::vector<SiteWorkspace> sites = store.workspaces();
    std::erase_if(sites, [&](const SiteWorkspace& site) { return site.id == id; });
    // Passes a copy because the list is still read below. Until the active id is replaced,
    // activeWorkspaceInPlace falls back to the first remaining site, the same one chosen here:
    // deleting active A from A, B, C gives B.
    store.setWorkspaces(sites);
    if (store.activeWorkspaceID() == id) {
        store.setActiveWorkspaceID(sites.empty() ? std::nullopt
                                                 : std::optional<Uuid>(sites.front().id));
    }
}

std::string resolvedModel(const SettingsStore& store, std::string_view defaultModel) {
    return store.model().empty() ? std::string(defaultModel) : store.model();
}

Task<std::optional<std::string>> resolvedGitHubTokenAsync(std::weak_ptr<SettingsStore> weak,
                                                          std::optional<SiteWorkspace> site) {
    auto store = weak.lock();
    if (!store) co_return std::nullopt;
    std::shared_ptr<Keychain> keychain = store->keychain();
    store.reset();  // the lookup must not keep the store alive
    std::optional<Uuid> account = site ? site->githubCredentialID : std::nullopt;
    Task<std::optional<std::string>> read = readToken(std::move(keychain), account);
    std::optional<std::string> token = co_await std::move(read);
    // The store may have gone during the lookup; its token is then not handed out.
    if (weak.expired()) co_return std::nullopt;
    co_return token;
}

std::vector<AccountOption> accountOptions(const SettingsStore& store) {
    std::vector<AccountOption> options;
    if (hasGitHubToken(store, std::nullopt)) {
        options.push_back(AccountOption{std::nullopt, "Default account"});
    }
    // Accounts are listed whether or not their token holds text; only the default entry depends on
    // one.
    for (const GitHubCredential& account : store.githubAccounts()) {
        options.push_back(AccountOption{account.id, account.displayName()});
    }
    return options;
}

bool hasGitHubToken(const SettingsStore& store, const std::optional<Uuid>& account) {
    return store.gitHubTokenKeys().contains(Keychain::githubTokenKey(account));
}

// Holds the store by shared_ptr, so it outlives the keychain write and can be used after it.
Task<std::optional<std::string>> setAPIKey(std::shared_ptr<SettingsStore> store, std::string key,
                                           std::string providerID) {
    if (text::hasControlCharacter(key)) co_return std::string(kBadKeyText);
    std::string name = "apikey." + providerID;
    if (key.empty()) {
        co_await store->keychain()->removeAsync(std::move(name));
    } else {
        co_await store->keychain()->setAsync(std::move(key), std::move(name));
    }
    // Emitted by hand because replacing one key with another leaves the paired set equal, and the
    // refresh would then assign nothing. Observers hear this before the refresh has finished, so
    // they may still see the old set.
    store->signalChanged().emit(SettingsStore::Property::PairedProviderIDs);
    refreshPairedProviders(*store);
    co_return std::nullopt;
}

Task<std::optional<std::string>> setGitHubToken(std::shared_ptr<SettingsStore> store,
                                                std::string token) {
    if (text::hasControlCharacter(token)) co_return std::string(kBadTokenText);
    const std::string name = Keychain::githubTokenKey(std::nullopt);
    // Worked out before the token is moved into the write.
    const bool holdsText = !token.empty();
    if (holdsText) {
        co_await store->keychain()->setAsync(std::move(token), name);
    } else {
        co_await store->keychain()->removeAsync(name);
    }
    // Comes before the signal, so an observer that calls hasGitHubToken already gets the new
    // answer.
    noteGitHubToken(*store, name, holdsText);
    store->signalChanged().emit(SettingsStore::Property::ReadyWorkspaceIDs);
    refreshReadiness(*store);
    co_return std::nullopt;
}

Task<std::optional<std::string>> addGitHubAccount(std::shared_ptr<SettingsStore> store,
                                                  GitHubCredential account, std::string token) {
    if (text::hasControlCharacter(token)) co_return std::string(kBadTokenText);
    const std::string name = Keychain::githubTokenKey(account.id);
    const bool holdsText = !token.empty();
    // The token is in place before the account is listed, so no screen shows it without one.
    co_await store->keychain()->setAsync(std::move(token), name);
    noteGitHubToken(*store, name, holdsText);
    // Copied after the wait, so accounts added or removed meanwhile are kept.
    std::vector<GitHubCredential> accounts = store->githubAccounts();
    accounts.push_back(std::move(account));
    store->setGithubAccounts(std::move(accounts));
    refreshReadiness(*store);
    co_return std::nullopt;
}

Task<void> removeGitHubAccount(std::shared_ptr<SettingsStore> store, Uuid id) {
    const std::string name = Keychain::githubTokenKey(id);
    // The account id is all that is needed to find the token, so an id missing from the list still
    // has its key removed.
    co_await store->keychain()->removeAsync(name);
    noteGitHubToken(*store, name, false);
    std::vector<GitHubCredential> accounts = store->githubAccounts();
    std::erase_if(accounts, [&](const GitHubCredential& account) { return account.id == id; });
    store->setGithubAccounts(std::move(accounts));
    // Goes by index and asks the store again each time, because setWorkspaces replaces the vector
    // and would leave an iterator or reference dangling. Each matching site is its own assignment:
    // accounts X, none, X with X removed makes two.
    for (std::size_t i = 0; i < store->workspaces().size(); ++i) {
        if (store->workspaces()[i].githubCredentialID != id) continue;
        std::vector<SiteWorkspace> sites = store->workspaces();
        sites[i].githubCredentialID.reset();
        store->setWorkspaces(std::move(sites));
    }
    refreshReadiness(*store);
}

void refreshReadiness(SettingsStore& store) {
    Pairs pairs;
    for (const SiteWorkspace& site : store.workspaces())
        pairs.emplace_back(site.id, site.githubCredentialID);
    // The ticket is drawn before the work starts, which makes any earlier run outdated at once. If
    // no shared_ptr owns the store, weak_from_this is empty and the result is dropped.
    const std::uint64_t ticket = ++generation(store, DerivedSet::Readiness);
    detach(computeReadiness(store.weak_from_this(), store.keychain(), std::move(pairs), ticket));
}

void refreshPairedProviders(SettingsStore& store) {
    // Only catalog ids are looked up, so a key stored under another id never appears as paired.
    std::vector<std::string> ids;
    for (const ProviderInfo& row : provider_registry::catalog()) ids.push_back(row.id);
    const std::uint64_t ticket = ++generation(store, DerivedSet::PairedProviders);
    detach(
        computePairedProviders(store.weak_from_this(), store.keychain(), std::move(ids), ticket));
}

void refreshGitHubTokens(SettingsStore& store) {
    // The default key comes first, then one per account: two accounts give three reads.
    std::vector<std::string> keys{Keychain::githubTokenKey(std::nullopt)};
    for (const GitHubCredential& account : store.githubAccounts())
        keys.push_back(Keychain::githubTokenKey(account.id));
    const std::uint64_t ticket = ++generation(store, DerivedSet::GitHubTokens);
    detach(computeGitHubTokens(store.weak_from_this(), store.keychain(), std::move(keys), ticket));
}

void start(const std::shared_ptr<SettingsStore>& store) {
    // Call once per store: each call adds another connection, and every site change would then
    // start its refreshes again.
    watch(store);
    refreshReadiness(*store);
    refreshPairedProviders(*store);
    refreshGitHubTokens(*store);
}

void watch(const std::shared_ptr<SettingsStore>& store) {
    // The slot lives inside the store's own signal, so a shared_ptr captured there would keep the
    // store alive forever.
    std::weak_ptr<SettingsStore> weak = store;
    // Sites added, changed, removed or pulled from sync, and accounts changed, all change which
    // sites have a usable token.
    store->signalChanged().connect([weak](SettingsStore::Property property) {
        // The derived sets are not listed here, so the assignment that ends a refresh does not
        // start another.
        if (property != SettingsStore::Property::Workspaces &&
            property != SettingsStore::Property::GithubAccounts) {
            return;
        }
        auto locked = weak.lock();
        if (!locked) return;
        refreshReadiness(*locked);
        if (property == SettingsStore::Property::GithubAccounts) refreshGitHubTokens(*locked);
    });
}

ProviderSettings providerSettings(const SettingsStore& store) {
    // Filled by position, and three of the four values are strings, so a swapped pair could
    // compile unnoticed.
    return ProviderSettings{store.providerID(), store.routingStrategy(), store.customBaseURL(),
                            store.customModel()};
}

}  // namespace qv::settings_store_operations
