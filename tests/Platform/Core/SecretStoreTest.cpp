#include "Platform/Core/SecretStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretBackend.h"
#include "Platform/Core/Uuid.h"
#include "Support/ProcessMaps.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

constexpr const char* kTestService = "app.quorvane.Quorvane.test";

// Talks to the gnome-keyring that the test runner unlocks in its private D-Bus session.
TEST(SecretStoreTest, LibsecretStoresReplacesReadsAndRemoves) {
    LibsecretStore store(kTestService);
    const std::string account = "apikey.test-" + Uuid::generate().str();
    auto write = test::runUntilDone(store.write(account, "first"), std::chrono::seconds(20));
    ASSERT_TRUE(write.has_value()) << write.error().detail;
    ASSERT_TRUE(
        test::runUntilDone(store.write(account, "second secret"), std::chrono::seconds(20)));
    auto read = test::runUntilDone(store.read(account), std::chrono::seconds(20));
    ASSERT_TRUE(read.has_value()) << read.error().detail;
    EXPECT_EQ(*read, "second secret");
    EXPECT_EQ(store.readSync(account).value(), "second secret");

    ASSERT_TRUE(test::runUntilDone(store.remove(account), std::chrono::seconds(20)));
    EXPECT_EQ(test::runUntilDone(store.read(account), std::chrono::seconds(20)).value(),
              std::nullopt);
    EXPECT_TRUE(store.removeSync(account));
}

// libsecret comes with the first secret, from the module beside the program.
TEST(SecretStoreTest, LibsecretComesWithTheSecretModule) {
    LibsecretStore store(kTestService);
    auto read = test::runUntilDone(store.read("apikey.test-" + Uuid::generate().str()),
                                   std::chrono::seconds(20));
    ASSERT_TRUE(read.has_value()) << read.error().detail;
    const modules::Loaded<SecretBackend>& loaded = secret_module::shared();
    ASSERT_NE(loaded.object, nullptr) << loaded.error;
    EXPECT_TRUE(test::libraryMapped("libsecret"));
    EXPECT_EQ(modules::candidatePaths(secret_module::spec()).front(),
              (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quorvane-secret.so")
                  .string());
}

// Without its module (or with another build's) every call fails as with no secret service, the
// error names the module and never the secret, and nothing is kept: the keyring does not have it.
TEST(SecretStoreTest, WithoutItsModuleEveryCallIsUnavailable) {
    namespace fs = std::filesystem;
    const fs::path programDir = fs::read_symlink("/proc/self/exe").parent_path();
    test::TempDir dir;
    fs::copy_file(programDir / "quorvane-http.so", dir / "another-module.so");
    const std::string secret = "s3cret-" + Uuid::generate().str();
    struct Case {
        const char* name;
        fs::path module;
        const char* why;
    };
    for (const Case& c : {Case{"missing", dir / "quorvane-secret.so", ": no such file"},
                          Case{"another build's", dir / "another-module.so",
                               ": not the secret module this copy of Quorvane was built with"}}) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<LibsecretStore>(
            kTestService, modules::load<SecretBackend>(secret_module::spec(), c.module.string()));
        const std::string account = "apikey.test-" + Uuid::generate().str();
        auto expectUnavailable = [&](const Error& error) {
            EXPECT_EQ(error.code, ErrorCode::Unavailable);
            EXPECT_NE(error.detail.find(c.module.string() + c.why), std::string::npos)
                << error.detail;
            EXPECT_EQ(error.detail.find(secret), std::string::npos);
        };
        auto written = test::runUntilDone(store->write(account, secret));
        ASSERT_FALSE(written);
        expectUnavailable(written.error());
        auto writtenSync = store->writeSync(account, secret);
        ASSERT_FALSE(writtenSync);
        expectUnavailable(writtenSync.error());
        auto read = test::runUntilDone(store->read(account));
        ASSERT_FALSE(read);
        expectUnavailable(read.error());
        auto readSync = store->readSync(account);
        ASSERT_FALSE(readSync);
        expectUnavailable(readSync.error());
        auto removed = test::runUntilDone(store->remove(account));
        ASSERT_FALSE(removed);
        expectUnavailable(removed.error());
        auto removedSync = store->removeSync(account);
        ASSERT_FALSE(removedSync);
        expectUnavailable(removedSync.error());

        // The keychain over it reads nothing back, as with no secret service.
        Keychain keychain(store);
        keychain.set(secret, account);
        test::runUntilDone(keychain.setAsync(secret, account));
        EXPECT_EQ(keychain.get(account), std::nullopt);
        EXPECT_EQ(test::runUntilDone(keychain.getAsync(account)), std::nullopt);

        auto kept = LibsecretStore(kTestService).readSync(account);
        ASSERT_TRUE(kept.has_value()) << kept.error().detail;
        EXPECT_EQ(*kept, std::nullopt);
    }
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
