#include "Platform/Core/SecretStore.h"

#include <gtest/gtest.h>

#include "Platform/Core/Uuid.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

// Talks to the gnome-keyring that the test runner unlocks in its private D-Bus session.
TEST(SecretStoreTest, LibsecretStoresReplacesReadsAndRemoves) {
    LibsecretStore store("app.quorvane.Quorvane.test");
    const std::string account = "apikey.test-" + Uuid::generate().str();
    auto write = test::runUntilDone(store.write(account, "first"), std::chrono::seconds(20));
    ASSERT_TRUE(write.has_value()) << write.error().detail;
    ASSERT_TRUE(test::runUntilDone(store.write(account, "second secret"), std::chrono::seconds(20)));
    auto read = test::runUntilDone(store.read(account), std::chrono::seconds(20));
    ASSERT_TRUE(read.has_value()) << read.error().detail;
    EXPECT_EQ(*read, "second secret");
    EXPECT_EQ(store.readSync(account).value(), "second secret");

    ASSERT_TRUE(test::runUntilDone(store.remove(account), std::chrono::seconds(20)));
    EXPECT_EQ(test::runUntilDone(store.read(account), std::chrono::seconds(20)).value(), std::nullopt);
    EXPECT_TRUE(store.removeSync(account));
}

TEST(SecretStoreTest, MemoryStoreBehavesLikeTheRealOne) {
    MemorySecretStore store;
    EXPECT_EQ(test::runUntilDone(store.read("github.token")).value(), std::nullopt);
    ASSERT_TRUE(test::runUntilDone(store.write("github.token", "t1")));
    ASSERT_TRUE(store.writeSync("github.token", "t2"));
    EXPECT_EQ(test::runUntilDone(store.read("github.token")).value(), "t2");
    ASSERT_TRUE(test::runUntilDone(store.remove("github.token")));
    EXPECT_TRUE(store.items().empty());
}

}  // namespace
}  // namespace qv
