/*
 * Checks the functions that read and change a SettingsStore together with its keyring: sites,
 * GitHub accounts and tokens, provider keys, and the sets of ready sites and paired providers. The
 * fixture joins a store in a temporary folder to a Keychain over a controllable secret store, and
 * counts writes through onPersist. Operations that return asynchronous work are driven to their
 * end by runUntilDone. Refreshes run on in the background, so a test calls settle before it checks
 * what they found.
 */
#include "Services/Settings/SettingsStoreOperations.h"

#include <gtest/gtest.h>

#include "Platform/Core/Files.h"
#include "Support/ControlledSecretStore.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

namespace ops = settings_store_operations;

class SettingsStoreOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store and the tests use the same keychain object, so a test can change a secret
        // without the store being told.
        store = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                dir / "production" / "settings.json");
        store->onPersist = [this] { ++saves; };
    }

    // Without an account the site falls back on the default GitHub token. The tests rely on each
    // site made here having its own id.
    SiteWorkspace site(std::string name, std::optional<Uuid> account = std::nullopt) {
        SiteWorkspace s;
        s.name = std::move(name);
        s.githubCredentialID = account;
        return s;
    }

    // Lets the refreshes finish on the main loop: every keyring call made has answered and what
    // the answers set off has run, asking nothing more.
    void settle() {
        // Running the loop may start new keyring calls, so one pass is not enough; it repeats
        // until a pass leaves none pending. If the wait fails it returns at once instead of
        // looping on.
        do {
            if (!test::waitFor([&] { return secrets->pending() == 0; }, "the keyring's answers")) {
                return;
            }
            test::drainMainLoop();
        } while (secrets->pending() > 0);
    }

    test::TempDir dir;
    // Declared before keychain, whose initialiser uses it; members are initialised in the order
    // they are declared.
    std::shared_ptr<test::ControlledSecretStore> secrets =
        std::make_shared<test::ControlledSecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> store;
    int saves = 0;
};

TEST_F(SettingsStoreOperationsTest, SitesAndTheActiveSite) {
    EXPECT_EQ(ops::activeWorkspace(*store), std::nullopt);
    EXPECT_EQ(ops::activeWorkspaceInPlace(*store), nullptr);
    SiteWorkspace a = site("a"), b = site("b"), c = site("c");
    ops::addWorkspace(*store, a);
    EXPECT_EQ(store->activeWorkspaceID(), a.id);
    ops::addWorkspace(*store, b);
    ops::addWorkspace(*store, c);
    EXPECT_EQ(store->activeWorkspaceID(), a.id);
    // Three added sites make three writes, and making the first one active makes the fourth.
    EXPECT_EQ(saves, 4);

    ops::deleteWorkspace(*store, b.id);  // another site: the active one stays
    EXPECT_EQ(store->activeWorkspaceID(), a.id);
    ops::deleteWorkspace(*store, a.id);  // the active one: the first remaining takes over
    EXPECT_EQ(store->activeWorkspaceID(), c.id);
    saves = 0;
    ops::deleteWorkspace(*store, Uuid::generate());  // unknown: still one write
    EXPECT_EQ(saves, 1);
    ops::deleteWorkspace(*store, c.id);
    // With no site left, the active id is cleared instead of pointing at the deleted site.
    EXPECT_EQ(store->activeWorkspaceID(), std::nullopt);
    EXPECT_TRUE(store->workspaces().empty());

    ops::addWorkspace(*store, a);
    ops::addWorkspace(*store, b);
    store->setActiveWorkspaceID(Uuid::generate());  // stale: the first site, id kept
    EXPECT_EQ(ops::activeWorkspace(*store)->id, a.id);
    EXPECT_NE(store->activeWorkspaceID(), a.id);
    // Read in place: the very site the store holds, not a copy of it.
    EXPECT_EQ(ops::activeWorkspaceInPlace(*store), &store->workspaces().front());
    store->setActiveWorkspaceID(b.id);
    EXPECT_EQ(ops::activeWorkspaceInPlace(*store), &store->workspaces().back());

    // A copy of the active site shares its long texts with the stored one.
    SiteWorkspace large = site("large");
    large.memory = std::string(4 << 20, 'm');
    large.customRules = std::string(4 << 20, 'r');
    ops::addWorkspace(*store, large);
    store->setActiveWorkspaceID(large.id);
    // A reference into the store's list, good only until the deletion below changes that list.
    const SiteWorkspace& stored = store->workspaces().back();
    const std::optional<SiteWorkspace> active = ops::activeWorkspace(*store);
    ASSERT_TRUE(active);
    EXPECT_EQ(*active, stored);
    // Compares buffer addresses, because comparing the texts would succeed for a full copy as
    // well.
    auto at = [](const std::string& text) { return text.data(); };
    EXPECT_EQ(at(active->memory), at(stored.memory));
    EXPECT_EQ(at(active->customRules), at(stored.customRules));
    ops::deleteWorkspace(*store, large.id);
    store->setActiveWorkspaceID(b.id);

    saves = 0;
    // Updating an unknown site writes nothing, unlike deleting one, which still writes once.
    ops::updateWorkspace(*store, site("unknown"));
    EXPECT_EQ(saves, 0);
    SiteWorkspace renamed = b;
    renamed.name = "renamed";
    ops::updateWorkspace(*store, renamed);
    EXPECT_EQ(saves, 1);
    // The list is a, b again after the large site is gone, so b was changed in its own place and
    // not added a second time.
    EXPECT_EQ(store->workspaces()[1].name, "renamed");
}

TEST_F(SettingsStoreOperationsTest, ModelAndTokens) {
    EXPECT_EQ(ops::resolvedModel(*store, "gpt-4o"), "gpt-4o");
    // A model of a single space counts as set: it is neither trimmed nor replaced by the argument.
    store->setModel(" ");
    EXPECT_EQ(ops::resolvedModel(*store, "gpt-4o"), " ");

    const Uuid account = Uuid::generate();
    SiteWorkspace withAccount = site("a", account);
    SiteWorkspace without = site("b");
    // Runs the lookup to its end on the main loop, so each line below sees the keyring as it
    // stands at that moment.
    auto token = [&](std::optional<SiteWorkspace> forSite) {
        return test::runUntilDone(ops::resolvedGitHubTokenAsync(store, std::move(forSite)));
    };
    EXPECT_EQ(token(without), std::nullopt);
    keychain->set("", "github.token");
    // An empty default token comes back as an empty string, which differs from the missing one
    // above.
    EXPECT_EQ(token(without), "");
    keychain->set("default", "github.token");
    keychain->set("", Keychain::githubTokenKey(account));
    // The account's own token is empty, so the default one is used; once the account has "own",
    // that one wins.
    EXPECT_EQ(token(withAccount), "default");
    keychain->set("own", Keychain::githubTokenKey(account));
    EXPECT_EQ(token(withAccount), "own");
    EXPECT_EQ(token(std::nullopt), "default");
    // Both tokens are stored at this point, yet with the store gone the answer is empty.
    EXPECT_EQ(test::runUntilDone(
                  ops::resolvedGitHubTokenAsync(std::weak_ptr<SettingsStore>(), withAccount)),
              std::nullopt);
}

TEST_F(SettingsStoreOperationsTest, AccountOptions) {
    GitHubCredential named;
    named.login = "octo";
    GitHubCredential anonymous;
    store->setGithubAccounts({named, anonymous});
    // Accounts keep their order, and one without a login gets a general label.
    EXPECT_EQ(ops::accountOptions(*store),
              (std::vector<AccountOption>{{named.id, "octo"}, {anonymous.id, "GitHub account"}}));
    test::runUntilDone(ops::setGitHubToken(store, "tok"));
    // Once a default token is set, an entry without an id is listed ahead of the accounts.
    EXPECT_EQ(ops::accountOptions(*store).front(),
              (AccountOption{std::nullopt, "Default account"}));
}

// The token state screens read is a cache: it follows the operations at once, outside changes
// after a refresh, and never goes back to the keyring to answer.
TEST_F(SettingsStoreOperationsTest, TokenStateIsCachedAndFollowsWrites) {
    GitHubCredential work;
    GitHubCredential empty;
    store->setGithubAccounts({work, empty});
    keychain->set("w", Keychain::githubTokenKey(work.id));
    keychain->set("", Keychain::githubTokenKey(empty.id));
    keychain->set("d", "github.token");
    EXPECT_FALSE(ops::hasGitHubToken(*store, std::nullopt));  // nothing read yet
    // The default token is already in the keyring, but it has not been read, so only the two
    // accounts are listed.
    EXPECT_EQ(ops::accountOptions(*store).size(), 2u);

    ops::start(store);
    settle();
    EXPECT_TRUE(ops::hasGitHubToken(*store, std::nullopt));
    EXPECT_TRUE(ops::hasGitHubToken(*store, work.id));
    EXPECT_FALSE(ops::hasGitHubToken(*store, empty.id));  // an empty item holds no token
    EXPECT_FALSE(ops::hasGitHubToken(*store, Uuid::generate()));

    // Removed behind the store's back: seen after the next refresh only.
    keychain->remove(Keychain::githubTokenKey(work.id));
    // Still true because the answer comes from the cache, not from the keyring.
    EXPECT_TRUE(ops::hasGitHubToken(*store, work.id));
    ops::refreshGitHubTokens(*store);
    settle();
    EXPECT_FALSE(ops::hasGitHubToken(*store, work.id));

    // A refresh still reading when a write lands must not bring the old state back.
    ops::refreshGitHubTokens(*store);
    test::runUntilDone(ops::setGitHubToken(store, ""));
    EXPECT_FALSE(ops::hasGitHubToken(*store, std::nullopt));
    // Lets the refresh that began before the write deliver its answers; the same check is then
    // made again, as a late answer could bring the old token back.
    settle();
    EXPECT_FALSE(ops::hasGitHubToken(*store, std::nullopt));

    GitHubCredential added;
    added.login = "octo";
    test::runUntilDone(ops::addGitHubAccount(store, added, "tok"));
    EXPECT_EQ(keychain->get(Keychain::githubTokenKey(added.id)), "tok");
    EXPECT_EQ(store->githubAccounts().back(), added);
    // True without a refresh or settle: adding the account updates the cache as well as the
    // keyring and the account list.
    EXPECT_TRUE(ops::hasGitHubToken(*store, added.id));
    EXPECT_EQ(ops::accountOptions(*store).back(), (AccountOption{added.id, "octo"}));
}

TEST_F(SettingsStoreOperationsTest, PairedProviders) {
    ops::start(store);
    settle();
    EXPECT_TRUE(store->pairedProviderIDs().empty());
    test::runUntilDone(ops::setAPIKey(store, " sk-1 ", "openai"));
    EXPECT_EQ(keychain->get("apikey.openai"), " sk-1 ");  // stored as typed
    test::runUntilDone(ops::setAPIKey(store, "k", "anthropic"));
    settle();
    EXPECT_EQ(store->pairedProviderIDs(), (std::set<std::string>{"anthropic", "openai"}));
    test::runUntilDone(ops::setAPIKey(store, "", "openai"));
    // Setting an empty key removes the item instead of storing an empty string, and the provider
    // then leaves the paired set.
    EXPECT_FALSE(keychain->get("apikey.openai"));
    settle();
    EXPECT_EQ(store->pairedProviderIDs(), (std::set<std::string>{"anthropic"}));
}

// A pasted line break would otherwise reach an HTTP header, where libsoup drops the header and the
// request goes out unauthenticated.
TEST_F(SettingsStoreOperationsTest, KeysAndTokensWithControlCharactersAreRefusedUnstored) {
    const std::string tokenText =
        "The GitHub token contains a line break or another control character. Paste it again in "
        "Settings \u2192 GitHub.";
    const std::string keyText =
        "The API key contains a line break or another control character. Paste it again without "
        "it.";
    // An empty result means the value was accepted; a refusal returns the message to show. These
    // good values are stored first so that the loop can prove a refused write leaves them alone.
    EXPECT_EQ(test::runUntilDone(ops::setGitHubToken(store, "good")), std::nullopt);
    EXPECT_EQ(test::runUntilDone(ops::setAPIKey(store, "good", "openai")), std::nullopt);
    // A line feed, a carriage return, a tab, and a NUL, whose string needs its length given so
    // that it does not end after the first letter.
    for (const std::string& bad : {std::string("tok\n"), std::string("tok\r"), std::string("to\tk"),
                                   std::string("t\0k", 3)}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        EXPECT_EQ(test::runUntilDone(ops::setGitHubToken(store, bad)), tokenText);
        EXPECT_EQ(test::runUntilDone(ops::setAPIKey(store, bad, "openai")), keyText);
        GitHubCredential account;
        EXPECT_EQ(test::runUntilDone(ops::addGitHubAccount(store, account, bad)), tokenText);
        EXPECT_EQ(keychain->get(Keychain::githubTokenKey(std::nullopt)), "good");
        EXPECT_EQ(keychain->get("apikey.openai"), "good");
        // A refused account leaves nothing behind, neither a keyring item nor an entry in the
        // list.
        EXPECT_FALSE(keychain->get(Keychain::githubTokenKey(account.id)));
        EXPECT_TRUE(store->githubAccounts().empty());
    }
}

// A site is ready when a token can be found for it, its account's own or the default. The set is
// worked out in the background, so each change is followed by settle.
TEST_F(SettingsStoreOperationsTest, ReadinessFollowsTokensAndSites) {
    const Uuid account = Uuid::generate();
    GitHubCredential credential;
    credential.id = account;
    store->setGithubAccounts({credential});
    SiteWorkspace a = site("a", account), b = site("b");
    ops::addWorkspace(*store, a);
    ops::start(store);
    settle();
    EXPECT_TRUE(store->readyWorkspaceIDs().empty());

    // Written straight to the keyring, which is why a refresh has to be asked for.
    keychain->set("own", Keychain::githubTokenKey(account));
    ops::refreshReadiness(*store);
    settle();
    EXPECT_EQ(store->readyWorkspaceIDs(), (std::set<Uuid>{a.id}));

    // A site added later, with the default token set, is ready without a token change.
    test::runUntilDone(ops::setGitHubToken(store, "default"));
    settle();
    ops::addWorkspace(*store, b);
    settle();
    EXPECT_EQ(store->readyWorkspaceIDs(), (std::set<Uuid>{a.id, b.id}));

    // Even a wholesale replacement of the sites (a cloud pull) is followed.
    SiteWorkspace pulled = site("pulled");
    store->setWorkspaces({pulled});
    settle();
    EXPECT_EQ(store->readyWorkspaceIDs(), (std::set<Uuid>{pulled.id}));

    // The remaining site has no account, so clearing the default token leaves it with none.
    test::runUntilDone(ops::setGitHubToken(store, ""));
    settle();
    EXPECT_TRUE(store->readyWorkspaceIDs().empty());
}

TEST_F(SettingsStoreOperationsTest, RemovingAnAccount) {
    const Uuid account = Uuid::generate();
    GitHubCredential credential;
    credential.id = account;
    store->setGithubAccounts({credential});
    SiteWorkspace a = site("a", account), b = site("b"), c = site("c", account);
    store->setWorkspaces({a, b, c});
    keychain->set("own", Keychain::githubTokenKey(account));
    keychain->set("default", "github.token");
    // Forgets the writes made while setting up, so that only the removal is counted.
    saves = 0;
    test::runUntilDone(ops::removeGitHubAccount(store, account));
    EXPECT_EQ(saves, 3);  // the account list, then each site that used it
    EXPECT_TRUE(store->githubAccounts().empty());
    for (const SiteWorkspace& s : store->workspaces())
        EXPECT_EQ(s.githubCredentialID, std::nullopt);
    EXPECT_FALSE(keychain->get(Keychain::githubTokenKey(account)));
    settle();
    // Sites a and c lost their account but remain ready through the default token, as b does. This
    // works without ops::start having been called.
    EXPECT_EQ(store->readyWorkspaceIDs(), (std::set<Uuid>{a.id, b.id, c.id}));
}

TEST_F(SettingsStoreOperationsTest, ARefreshOutlivingItsStoreDoesNothing) {
    SiteWorkspace a = site("a");
    ops::addWorkspace(*store, a);
    keychain->set("default", "github.token");
    ops::refreshReadiness(*store);
    ops::refreshPairedProviders(*store);
    ops::refreshGitHubTokens(*store);
    std::weak_ptr<SettingsStore> weak = store;
    store.reset();
    // The refreshes are still under way, so this shows that none of them keeps the store alive.
    EXPECT_TRUE(weak.expired());
    // Lets the late answers arrive with no store left. It touches only the secret store and the
    // main loop, so it still works after the reset.
    settle();
}

// The texts all differ, so two fields swapped while being gathered would show.
TEST_F(SettingsStoreOperationsTest, ProviderSettings) {
    store->setProviderID("custom");
    store->setRoutingStrategy(RoutingStrategy::Budget);
    store->setCustomBaseURL("https://x/v1");
    store->setCustomModel("m");
    ProviderSettings settings = ops::providerSettings(*store);
    EXPECT_EQ(settings.providerID, "custom");
    EXPECT_EQ(settings.routingStrategy, RoutingStrategy::Budget);
    EXPECT_EQ(settings.customBaseURL, "https://x/v1");
    EXPECT_EQ(settings.customModel, "m");
}

}  // namespace
}  // namespace qv
