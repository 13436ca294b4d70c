#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/GitHubCredential.h"
#include "Models/ProviderSettings.h"
#include "Models/SiteWorkspace.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/Uuid.h"
#include "Services/Settings/AccountOption.h"
#include "Services/Settings/SettingsStore.h"

namespace qv {

// What the screens, the engine and the bridge do with the settings store beyond reading and
// assigning settings: sites and the active site, the model and GitHub token to use, account
// pickers, secrets, and the two derived sets. Main thread only. The store must be owned by a
// shared_ptr: the refreshes hold it weakly and finish later on the main loop.
namespace settings_store_operations {

// The site the agent works on: the one named by `activeWorkspaceID`, else the first site.
std::optional<SiteWorkspace> activeWorkspace(const SettingsStore& store);
// The same site where the store keeps it, or null: for what a main-loop turn only reads, as a
// site's memory and rules may run to megabytes. Valid until the store's sites change.
const SiteWorkspace* activeWorkspaceInPlace(const SettingsStore& store);
// Appends the site; the first site becomes active.
void addWorkspace(SettingsStore& store, SiteWorkspace site);
// Replaces the stored site with the same id; writes nothing when there is none.
void updateWorkspace(SettingsStore& store, SiteWorkspace site);
// Removes every site with that id (always saving); a removed active site hands over to the first
// remaining one.
void deleteWorkspace(SettingsStore& store, Uuid id);

// The `model` setting when it is not empty, else `defaultModel`.
std::string resolvedModel(const SettingsStore& store, std::string_view defaultModel);
// The site's account token when it is set and not empty, else the default token as stored
// (possibly empty, possibly absent); absent once the store is gone. The one place that rule
// lives; it never blocks the main loop.
Task<std::optional<std::string>> resolvedGitHubTokenAsync(std::weak_ptr<SettingsStore> store,
                                                          std::optional<SiteWorkspace> site);

// "Default account" first when a default token is stored, then every stored account. Reads the
// cached token state, never the secret store.
std::vector<AccountOption> accountOptions(const SettingsStore& store);
// Whether the token of the account (the default token for none) holds text, as last read.
bool hasGitHubToken(const SettingsStore& store, const std::optional<Uuid>& account);

// The secret writes: each awaits its secret-store write, then tells observers and refreshes what
// depends on it, so they keep their steps' order without blocking the main loop.
//
// Stores the key untrimmed under "apikey." + provider id, or removes it when empty; then tells
// observers and refreshes the paired providers.
//
// A key or token with a control character (a pasted line break) is refused before anything is
// written: nothing is stored and the text to show comes back (else nothing).
Task<std::optional<std::string>> setAPIKey(std::shared_ptr<SettingsStore> store, std::string key,
                                           std::string providerID);
// The same for the default GitHub token, refreshing readiness.
Task<std::optional<std::string>> setGitHubToken(std::shared_ptr<SettingsStore> store,
                                                std::string token);
// Stores an account's token, then appends the account; readiness follows.
Task<std::optional<std::string>> addGitHubAccount(std::shared_ptr<SettingsStore> store,
                                                  GitHubCredential account, std::string token);

inline constexpr std::string_view kBadKeyText =
    "The API key contains a line break or another control character. Paste it again without it.";
// Removes the account's token and the account; its sites fall back to the default token.
Task<void> removeGitHubAccount(std::shared_ptr<SettingsStore> store, Uuid id);

// Start a recomputation and return at once; the set is assigned later on the main loop, only if
// it changed and no later refresh or write of the same set has happened since.
void refreshReadiness(SettingsStore& store);
void refreshPairedProviders(SettingsStore& store);
void refreshGitHubTokens(SettingsStore& store);

// For the store's creation: the three refreshes, readiness recomputed whenever the sites or the
// accounts change by any route (the operations above, a cloud pull), and the token state
// whenever the accounts do. The connection lives as long as the store.
void start(const std::shared_ptr<SettingsStore>& store);
// Only the connection, for a store whose first refreshes are started by its owner.
void watch(const std::shared_ptr<SettingsStore>& store);

// The settings that choosing and building a backend reads.
ProviderSettings providerSettings(const SettingsStore& store);

}  // namespace settings_store_operations

}  // namespace qv
