#include "Platform/Core/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "Platform/Core/Paths.h"
#include "Platform/Core/Preferences.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

int modeOf(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(FilesTest, AtomicWriteCreatesPrivateFilesAndFolders) {
    test::TempDir dir;
    auto file = dir / "nested/deeper/settings.json";
    ASSERT_TRUE(files::writeAtomic(file, "{}"));
    EXPECT_EQ(files::read(file), "{}");
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(dir / "nested/deeper"), 0700);
}

TEST(FilesTest, ReadersSeeTheOldOrTheNewFileNeverAMix) {
    test::TempDir dir;
    auto file = dir / "data.json";
    const std::string a(200'000, 'a');
    const std::string b(300'000, 'b');
    ASSERT_TRUE(files::writeAtomic(file, a));
    bool stop = false;
    int mixed = 0;
    std::thread reader([&] {
        while (!stop) {
            auto content = files::read(file);
            if (content && *content != a && *content != b) ++mixed;
        }
    });
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(files::writeAtomic(file, i % 2 ? a : b));
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

TEST(FilesTest, ReadReportsMissingAndOversizedFiles) {
    test::TempDir dir;
    auto missing = files::read(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
    ASSERT_TRUE(files::writeAtomic(dir / "big", std::string(100, 'x')));
    auto big = files::read(dir / "big", 10);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, ErrorCode::InvalidData);
}

TEST(FilesTest, PrivateTempFolderIsOwnerOnly) {
    auto dir = paths::privateTempDir();
    EXPECT_EQ(modeOf(dir), 0700);
    EXPECT_NE(dir.parent_path(), std::filesystem::path("/tmp"));
    EXPECT_EQ(dir.filename(), std::filesystem::path(dir.filename()));
}

TEST(PreferencesTest, PersistsAndSignalsEachChange) {
    test::TempDir dir;
    auto file = dir / "preferences.ini";
    std::vector<std::string> changed;
    {
        Preferences prefs(file);
        prefs.signalChanged().connect([&](const std::string& key) { changed.push_back(key); });
        prefs.setString("agent.currentConversationID", "ABC");
        prefs.setBoolean("workspace.previewVisible", false);
        prefs.setNumber("workspace.agentWidth", 420.5);
        prefs.remove("missing.key");
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"agent.currentConversationID", "workspace.previewVisible",
                                                 "workspace.agentWidth"}));
    Preferences again(file);
    EXPECT_EQ(again.string("agent.currentConversationID"), "ABC");
    EXPECT_EQ(again.boolean("workspace.previewVisible"), false);
    EXPECT_EQ(again.number("workspace.agentWidth"), 420.5);
    EXPECT_EQ(again.string("shell.destination"), std::nullopt);
    EXPECT_EQ(again.boolean("agent.currentConversationID"), std::nullopt);
    EXPECT_EQ(modeOf(file), 0600);
}

TEST(PreferencesTest, DamagedFileReadsAsEmpty) {
    test::TempDir dir;
    ASSERT_TRUE(files::writeAtomic(dir / "p.ini", "\xff\xfe garbage [[["));
    Preferences prefs(dir / "p.ini");
    EXPECT_EQ(prefs.string("a.b"), std::nullopt);
    prefs.setString("a.b", "c");
    EXPECT_EQ(Preferences(dir / "p.ini").string("a.b"), "c");
}

}  // namespace
}  // namespace qv
