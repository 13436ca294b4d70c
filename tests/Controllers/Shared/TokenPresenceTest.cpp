#include "Controllers/Shared/TokenPresence.h"

#include <gtest/gtest.h>

#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

TEST(TokenPresenceTest, FollowsTheStoredTokensWithoutBlockingReads) {
    test::TempDir dir;
    auto keychain = std::make_shared<Keychain>(std::make_shared<MemorySecretStore>());
    auto store =
        std::make_shared<SettingsStore>(dir / "settings.json", keychain, dir / "production.json");
    GitHubCredential work{Uuid::generate(), "Work", std::nullopt};
    store->setGithubAccounts({work});
    keychain->set("", Keychain::githubTokenKey(work.id));  // empty counts as none

    auto presence = TokenPresence::create(store);
    int changes = 0;
    presence->signalChanged().connect([&] { ++changes; });
    ASSERT_TRUE(test::spinUntil([&] { return presence->known(); }));
    EXPECT_FALSE(presence->hasToken(std::nullopt));
    EXPECT_FALSE(presence->hasToken(work.id));

    test::runUntilDone(SettingsStoreOperations::setGitHubToken(store, "tok"));
    ASSERT_TRUE(test::spinUntil([&] { return presence->hasToken(std::nullopt); }));

    GitHubCredential home{Uuid::generate(), "Home", "me"};
    keychain->set("tok-home", Keychain::githubTokenKey(home.id));
    store->setGithubAccounts({work, home});
    ASSERT_TRUE(test::spinUntil([&] { return presence->hasToken(home.id); }));
    EXPECT_FALSE(presence->hasToken(work.id));
    EXPECT_FALSE(presence->hasToken(Uuid::generate()));

    test::runUntilDone(SettingsStoreOperations::removeGitHubAccount(store, home.id));
    ASSERT_TRUE(test::spinUntil([&] { return !presence->hasToken(home.id); }));
    const int settled = changes;
    presence->refresh();  // the same answer announces nothing
    test::spinFor(std::chrono::milliseconds(30));
    test::drainMainLoop();
    EXPECT_EQ(changes, settled);
}

}  // namespace
}  // namespace qv
