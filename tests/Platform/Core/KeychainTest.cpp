/*
 * Runs Keychain over three stores: one in memory, one whose replies the test holds back, and the
 * desktop's real one. Keychain screens text before the store sees it and again when it is read,
 * and it lets asynchronous writes through one at a time. In each set call the value comes first
 * and the key second.
 */
#include "Platform/Core/Keychain.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "Platform/Core/BuildInfo.h"
#include "Support/ControlledSecretStore.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

TEST(KeychainTest, SetReplaceGetRemoveWithTheDouble) {
    auto store = std::make_shared<MemorySecretStore>();
    Keychain keychain(store);

    EXPECT_EQ(keychain.get("apikey.openai"), std::nullopt);
    keychain.set("sk-first", "apikey.openai");
    keychain.set("sk-second", "apikey.openai");
    EXPECT_EQ(keychain.get("apikey.openai"), "sk-second");
    // The second set replaced the first value under the same key.
    EXPECT_EQ(store->items().size(), 1u);

    // An empty secret is a stored value, distinct from nullopt for a key that is absent.
    keychain.set("", "github.token");
    EXPECT_EQ(keychain.get("github.token"), "");

    keychain.remove("apikey.openai");
    // Removing a key that is already gone, or was never there, does nothing.
    keychain.remove("apikey.openai");
    keychain.remove("never.written");
    EXPECT_EQ(keychain.get("apikey.openai"), std::nullopt);
    EXPECT_EQ(store->items().size(), 1u);
}

TEST(KeychainTest, TextThatIsNotUtf8IsNeitherStoredNorReturned) {
    auto store = std::make_shared<MemorySecretStore>();
    Keychain keychain(store);
    keychain.set("bad\xff", "k");
    // The length of 9 carries the NUL and the text behind it into the string; without it the value
    // would be a plain "cut".
    keychain.set(std::string("cut\0short", 9), "k2");
    EXPECT_TRUE(store->items().empty());

    (void)store->writeSync("k", "bad\xff");
    // The bad byte went straight into the store, past the check in set, so get has to check what
    // it reads as well.
    EXPECT_EQ(keychain.get("k"), std::nullopt);
}

TEST(KeychainTest, AsyncReadOutlivesTheKeychain) {
    auto store = std::make_shared<MemorySecretStore>();
    // The lambda returns the task and destroys its Keychain before the result is awaited, so the
    // task must not depend on that object.
    Task<std::optional<std::string>> pending = [&] {
        Keychain keychain(store);
        keychain.set("tok", "github.token");
        return keychain.getAsync("github.token");
    }();
    EXPECT_EQ(test::runUntilDone(std::move(pending)), "tok");
}

// However the secret service orders its replies, the writes land in the order they were started:
// the last "Save" wins.
TEST(KeychainTest, AsyncWritesLandInTheOrderTheyWereStarted) {
    auto store = std::make_shared<test::ControlledSecretStore>();
    Keychain keychain(store);
    store->hold(true);
    int done = 0;
    // Captures nothing and takes its state as parameters: those are copied into the coroutine
    // frame, while captures would live only as long as the lambda object.
    auto count = [](Task<void> write, int* counter) -> Task<void> {
        co_await std::move(write);
        ++*counter;
    };
    detach(count(keychain.setAsync("first", "apikey.openai"), &done));
    detach(count(keychain.setAsync("second", "apikey.openai"), &done));
    detach(count(keychain.removeAsync("github.token"), &done));
    detach(count(keychain.setAsync(std::string("cut\0short", 9), "k"), &done));  // refused
    // The refused write never takes a turn at the store, so it finishes while the three others are
    // still held.
    test::waitFor([&] { return done >= 1; }, "the refused write's answer");
    EXPECT_EQ(done, 1);
    ASSERT_EQ(store->waiting(), 1u);  // the others wait for their turn
    store->finish(0);
    // Finishing "first" lets "second" reach the store, where it is held in turn; until it is
    // released the item still reads "first".
    ASSERT_TRUE(test::spinUntil([&] { return store->waiting() == 1; }));
    EXPECT_EQ(store->items().at("apikey.openai"), "first");
    // Holding ends before finishAll because the removal starts only after "second" is done; it
    // would otherwise be held with nobody left to finish it.
    store->hold(false);
    store->finishAll();
    ASSERT_TRUE(test::spinUntil([&] { return done == 4; }));
    EXPECT_EQ(store->items().at("apikey.openai"), "second");
    EXPECT_FALSE(store->items().contains("k"));
    // Two sets and one removal; the refused write is not among them.
    EXPECT_EQ(store->writes(), 3);
    EXPECT_EQ(store->blockingCalls(), 0);
}

TEST(KeychainTest, GithubTokenKey) {
    EXPECT_EQ(Keychain::githubTokenKey(std::nullopt), "github.token");
    // The account's UUID is written in capitals in the key, even when it was parsed from small
    // letters.
    auto account = Uuid::parse("abcdef01-2345-4678-9abc-def012345678");
    EXPECT_EQ(Keychain::githubTokenKey(account), "github.ABCDEF01-2345-4678-9ABC-DEF012345678");
}

// The one test against the desktop's real secret service (the unlocked test keyring of
// scripts/run-tests).
TEST(KeychainTest, RealKeyringSetReplaceGetRemove) {
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        GTEST_SKIP() << "needs the session bus and keyring of scripts/run-tests";
    }
    Keychain keychain(std::make_shared<LibsecretStore>(kAppId));
    // A fresh UUID keeps the test off entries that other runs or programs may have in the keyring.
    const std::string key = "test.keychain." + Uuid::generate().str();
    keychain.set("first", key);
    keychain.set("second ünïcode", key);
    EXPECT_EQ(keychain.get(key), "second ünïcode");
    EXPECT_EQ(test::runUntilDone(keychain.getAsync(key)), "second ünïcode");
    keychain.set("", key);
    EXPECT_EQ(keychain.get(key), "");
    keychain.remove(key);
    EXPECT_EQ(keychain.get(key), std::nullopt);
    keychain.remove(key);
}

}  // namespace
}  // namespace qv
