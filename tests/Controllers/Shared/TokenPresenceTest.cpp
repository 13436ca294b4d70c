/*
 * Follows which GitHub tokens exist as tokens and accounts come and go, using a keyring whose open
 * calls can be counted. Changes go through the store or its operations, and the presence object
 * catches up by background reads, so each step waits for the new answer before checking the rest.
 */
#include "Controllers/Shared/TokenPresence.h"

#include <gtest/gtest.h>

#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/ControlledSecretStore.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

TEST(TokenPresenceTest, FollowsTheStoredTokensWithoutBlockingReads) {
    test::TempDir dir;
    auto secrets = std::make_shared<test::ControlledSecretStore>();
    auto keychain = std::make_shared<Keychain>(secrets);
    // Every read made so far has answered and what it set off has run.
    auto answered = [&] {
        return test::waitFor([&] { return secrets->pending() == 0; }, "the keyring's answers");
    };
    auto store =
        std::make_shared<SettingsStore>(dir / "settings.json", keychain, dir / "production.json");
    GitHubCredential work{Uuid::generate(), "Work", std::nullopt};
    store->setGithubAccounts({work});
    keychain->set("", Keychain::githubTokenKey(work.id));  // empty counts as none

    auto presence = TokenPresence::create(store);
    int changes = 0;
    presence->signalChanged().connect([&] { ++changes; });
    // Until the first read is answered, a false from hasToken would say nothing about the keyring.
    ASSERT_TRUE(test::spinUntil([&] { return presence->known(); }));
    // Passing nullopt asks for the token that belongs to no listed account, the one setGitHubToken
    // stores below.
    EXPECT_FALSE(presence->hasToken(std::nullopt));
    EXPECT_FALSE(presence->hasToken(work.id));

    test::runUntilDone(settings_store_operations::setGitHubToken(store, "tok"));
    ASSERT_TRUE(test::spinUntil([&] { return presence->hasToken(std::nullopt); }));

    GitHubCredential home{Uuid::generate(), "Home", "me"};
    // Stored before the account is listed, so the read that the new list sets off already finds
    // it.
    keychain->set("tok-home", Keychain::githubTokenKey(home.id));
    store->setGithubAccounts({work, home});
    ASSERT_TRUE(test::spinUntil([&] { return presence->hasToken(home.id); }));
    EXPECT_FALSE(presence->hasToken(work.id));
    EXPECT_FALSE(presence->hasToken(Uuid::generate()));

    test::runUntilDone(settings_store_operations::removeGitHubAccount(store, home.id));
    ASSERT_TRUE(test::spinUntil([&] { return !presence->hasToken(home.id); }));
    ASSERT_TRUE(answered());
    // Taken once the keyring is idle; a read still out could otherwise raise the count later and
    // spoil the comparison.
    const int settled = changes;
    presence->refresh();  // the same answer announces nothing
    // Shows that refresh really asked and returned without waiting; otherwise an unchanged count
    // would prove nothing.
    EXPECT_GT(secrets->pending(), 0u) << "the refresh reads in the background";
    ASSERT_TRUE(answered());
    EXPECT_EQ(changes, settled);
}

}  // namespace
}  // namespace qv
