#include "Platform/Core/KeyValueSync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Platform/Core/Files.h"
#include "Support/FileFaults.h"
#include "Support/FolderWatch.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStoreKey = "app.quorvane.Quorvane.sync.v1";

class FolderKeyValueSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_ / "Sync";
        fs::create_directory(folder_);
        fs::permissions(folder_, fs::perms(0700));
    }
    test::TempDir dir_;
    fs::path folder_;
};

TEST_F(FolderKeyValueSyncTest, TwoMachinesSharingAFolderSeeEachOthersWrites) {
    FolderKeyValueSync a(folder_);
    FolderKeyValueSync b(folder_);
    int seenByA = 0;
    int seenByB = 0;
    a.signalExternalChange().connect([&] { ++seenByA; });
    b.signalExternalChange().connect([&] { ++seenByB; });

    a.setData(kStoreKey, R"({"v":1})");
    EXPECT_EQ(a.data(kStoreKey), R"({"v":1})");
    ASSERT_TRUE(test::spinUntil([&] { return seenByB > 0; }, 3s));
    EXPECT_EQ(b.data(kStoreKey), R"({"v":1})");
    ASSERT_TRUE(test::watchesCaughtUp(folder_, {&a, &b}));
    EXPECT_EQ(seenByA, 0);  // our own write is no outside change
    EXPECT_EQ(seenByB, 1);  // one write, one report

    b.setData(kStoreKey, R"({"v":2})");
    ASSERT_TRUE(test::spinUntil([&] { return seenByA > 0; }, 3s));
    EXPECT_EQ(a.data(kStoreKey), R"({"v":2})");

    struct stat st {};
    ASSERT_EQ(::stat((folder_ / (std::string(kStoreKey) + ".json")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FolderKeyValueSyncTest, SignedInOnlyWithAPrivateFolder) {
    EXPECT_TRUE(FolderKeyValueSync(folder_).hasIdentity());
    EXPECT_FALSE(FolderKeyValueSync(dir_ / "missing").hasIdentity());

    for (auto mode : {0770, 0702, 0777}) {
        SCOPED_TRACE(mode);
        fs::permissions(folder_, fs::perms(mode));
        FolderKeyValueSync open(folder_);
        EXPECT_FALSE(open.hasIdentity());
        open.setData(kStoreKey, "x");
        EXPECT_FALSE(fs::exists(folder_ / (std::string(kStoreKey) + ".json")));
    }

    // A link to a private folder is fine: users point it at what their sync tool shares.
    fs::permissions(folder_, fs::perms(0700));
    fs::create_directory_symlink(folder_, dir_ / "link");
    EXPECT_TRUE(FolderKeyValueSync(dir_ / "link").hasIdentity());
}

TEST_F(FolderKeyValueSyncTest, IgnoresValuesOthersCouldHaveWritten) {
    FolderKeyValueSync sync(folder_);
    fs::path file = folder_ / (std::string(kStoreKey) + ".json");
    std::ofstream(file) << "planted";
    fs::permissions(file, fs::perms(0666));
    EXPECT_EQ(sync.data(kStoreKey), std::nullopt);

    fs::remove(file);
    std::ofstream(dir_ / "outside.json") << "outside";
    fs::create_symlink(dir_ / "outside.json", file);
    EXPECT_EQ(sync.data(kStoreKey), std::nullopt);

    EXPECT_EQ(sync.data("../outside"), std::nullopt);
    sync.setData("../escape", "x");
    EXPECT_FALSE(fs::exists(dir_ / "escape.json"));
}

TEST_F(FolderKeyValueSyncTest, WritesOffTheMainThreadAndSaysWhenItCannot) {
    const fs::path file = folder_ / (std::string(kStoreKey) + ".json");
    const std::thread::id mainThread = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes{0};
    std::atomic<bool> onMainThread{false};
    FolderKeyValueSync sync(folder_, [&] {
        ++writes;
        // Held only off the main thread: a write on it must fail the test, not hang it.
        if (std::this_thread::get_id() == mainThread) {
            onMainThread = true;
            return;
        }
        released.wait();
    });

    // The write is held on its way: setData has returned all the same.
    const std::string value = R"({"sites":")" + std::string(1 << 20, 's') + R"("})";
    sync.setData(kStoreKey, value);
    ASSERT_TRUE(test::spinUntil([&] { return writes == 1; }));
    EXPECT_FALSE(fs::exists(file));
    release.set_value();
    sync.flush();
    EXPECT_FALSE(onMainThread);
    EXPECT_EQ(files::read(file), value);
    EXPECT_EQ(sync.data(kStoreKey), value);
    EXPECT_FALSE(sync.lastError());

    {
        test::ReadOnlyFolder readOnly(folder_);
        if (!readOnly.ready()) GTEST_SKIP() << "no read-only folder can be had here";
        sync.setData(kStoreKey, "later");
        sync.flush();
        ASSERT_TRUE(sync.lastError());
        EXPECT_TRUE(sync.lastError()->starts_with("Sync could not be saved: "))
            << *sync.lastError();
    }
    sync.setData(kStoreKey, "again");
    sync.flush();
    EXPECT_FALSE(sync.lastError());
    EXPECT_EQ(files::read(file), "again");
    EXPECT_FALSE(onMainThread);
}

// A slow disk never holds up the main thread: while our write is held on its way, reading the
// value and the folder's reports of changes go on without waiting for it, and our own write
// landing is no outside change.
TEST_F(FolderKeyValueSyncTest, TheMainThreadNeverWaitsForAWrite) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> writes{0};
    std::atomic<bool> waitedOnMain{false};
    FolderKeyValueSync ours(folder_, [&] {
        ++writes;
        if (std::this_thread::get_id() == mainThread) return;
        // The hold ends by itself only when the main thread waited for it (the test releases
        // it only after its checks), so a regression fails instead of hanging.
        if (released.wait_for(20s) == std::future_status::timeout) waitedOnMain = true;
    });
    FolderKeyValueSync other(folder_);
    int seen = 0;
    ours.signalExternalChange().connect([&] { ++seen; });

    ours.setData(kStoreKey, R"({"v":1})");
    ASSERT_TRUE(test::spinUntil([&] { return writes == 1; }));
    EXPECT_EQ(ours.data(kStoreKey), R"({"v":1})") << "what we wrote, not what the disk holds yet";

    // Another machine writes the key meanwhile: the report is dealt with without waiting.
    other.setData(kStoreKey, R"({"v":0})");
    other.flush();
    ASSERT_TRUE(test::watchesCaughtUp(folder_, {&ours}));
    EXPECT_EQ(seen, 0) << "looked at once our write has landed";
    EXPECT_EQ(ours.data(kStoreKey), R"({"v":1})");
    EXPECT_FALSE(waitedOnMain);

    // Ours lands last and wins; its landing is no outside change.
    release.set_value();
    ours.flush();
    ASSERT_TRUE(test::watchesCaughtUp(folder_, {&ours}));
    test::drainMainLoop();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(files::read(folder_ / (std::string(kStoreKey) + ".json")), R"({"v":1})");
    EXPECT_FALSE(waitedOnMain);

    // A later change by the other machine is seen as before.
    other.setData(kStoreKey, R"({"v":2})");
    ASSERT_TRUE(test::spinUntil([&] { return seen == 1; }, 3s));
    EXPECT_EQ(ours.data(kStoreKey), R"({"v":2})");
}

TEST(InMemoryKeyValueSync, PlaysTheOtherMachine) {
    InMemoryKeyValueSync sync;
    int changes = 0;
    sync.signalExternalChange().connect([&] { ++changes; });
    sync.setData("k", "mine");
    EXPECT_EQ(changes, 0);
    sync.receiveExternalChange("k", "theirs");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sync.data("k"), "theirs");
    EXPECT_EQ(sync.writes(), 1);
}

}  // namespace
}  // namespace qv
