#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Core/Async.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/KeyValueSync.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/LocalBridge.h"
#include "Services/Conversations/ConversationFileWriter.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

// Every place the program writes a file of its own, and what a symbolic link standing at that
// file does: settings.json alone is written through (the user's own arrangement); everywhere
// else the link is refused, the file it points to is kept as it is and nothing is made where a
// dangling one points.
namespace qv {
namespace {

namespace fs = std::filesystem;

enum class AtLink { Kept, WrittenThrough };

struct WriteSite {
    const char* name;
    // The folder the site writes in, below the test's folder, and its file's name there.
    const char* folder;
    const char* file;
    AtLink rule;
    // Makes the program write its file once, in `dir` (the site's folder).
    std::function<void(const fs::path& dir)> write;
};

std::vector<WriteSite> writeSites() {
    return {
        {"settings file", "settings", "settings.json", AtLink::WrittenThrough,
         [](const fs::path& dir) {
             auto store = std::make_shared<SettingsStore>(
                 dir / "settings.json",
                 std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
                 dir / "not-the-production-file.json");
             store->setModel("gpt-from-settings");
             store->flush();
         }},
        {"sync folder value", "sync", "app.quorvane.Quorvane.sync.v1.json", AtLink::Kept,
         [](const fs::path& dir) {
             FolderKeyValueSync sync(dir);
             sync.setData("app.quorvane.Quorvane.sync.v1", R"({"workspaces":[]})");
             sync.flush();
         }},
        {"conversations file", "data", "conversations.json", AtLink::Kept,
         [](const fs::path& dir) {
             ConversationFileWriter writer(dir / "conversations.json");
             writer.submit({}, false);
             writer.flush();
         }},
        {"view preferences", "config", "preferences.ini", AtLink::Kept,
         [](const fs::path& dir) {
             Preferences preferences(dir / "preferences.ini");
             preferences.setString("shell.destination", "preview");
             preferences.flush();
         }},
        {"bridge token", "bridge", "bridge.token", AtLink::Kept,
         [](const fs::path& dir) {
             LocalBridge bridge(dir);
             bridge.start(0);
             bridge.stop();
         }},
        {"bridge port", "bridge", "bridge.port", AtLink::Kept,
         [](const fs::path& dir) {
             LocalBridge bridge(dir);
             bridge.start(0);
             bridge.stop();
         }},
        {"debug brief without a clone", "private", "debug-brief.md", AtLink::Kept,
         [](const fs::path& dir) {
             EditorBridge::Environment env;
             env.privateTempFolder = dir;
             EditorBridge(env).writeBrief([](const std::string&) { return "# brief"; },
                                          std::nullopt);
         }},
        {"install script", "private", "quorvane-install.sh", AtLink::Kept,
         [](const fs::path& dir) {
             (void)files::writeAtomic(dir / "quorvane-install.sh", "#!/bin/sh\n", 0755);
         }},
    };
}

TEST(WriteSitesLinkTest, ALinkAtAWriteSiteIsWrittenThroughOnlyForTheSettingsFile) {
    for (const WriteSite& site : writeSites()) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(site.name) + (dangling ? ", dangling link" : ", link"));
            test::TempDir root;
            const fs::path dir = root / site.folder;
            fs::create_directories(dir);
            fs::create_directories(root / "home");
            const fs::path target = root / "home" / "notes.txt";
            if (!dangling) test::writeFile(target, "the user's own notes");
            fs::create_symlink(target, dir / site.file);

            site.write(dir);
            // The bridge writes its files on a worker, which may still be at it after stop.
            ASSERT_TRUE(test::waitFor([] { return detail::threadJobsInFlight() == 0; },
                                      "the writers' workers to finish"));

            EXPECT_TRUE(fs::is_symlink(dir / site.file)) << "the link stays";
            if (site.rule == AtLink::WrittenThrough) {
                EXPECT_TRUE(fs::exists(target));
                EXPECT_NE(test::readFile(target), "the user's own notes");
            } else if (dangling) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "nothing made there";
            } else {
                EXPECT_EQ(test::readFile(target), "the user's own notes");
            }
            // No temporary of a refused write is left behind, there or where the link points.
            for (const fs::path& folder : {dir, root / "home"}) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
                }
            }
        }
    }
}

// A link on the way down is the user's own (a sync folder linked into the folder their sync
// tool shares): the file itself is what must not be a link.
TEST(WriteSitesLinkTest, AFolderReachedThroughTheUsersOwnLinkIsWrittenIn) {
    test::TempDir root;
    fs::create_directories(root / "shared" / "sync");
    fs::create_symlink(root / "shared" / "sync", root / "Sync");
    FolderKeyValueSync sync(root / "Sync");
    sync.setData("app.quorvane.Quorvane.sync.v1", "{}");
    sync.flush();
    EXPECT_EQ(sync.lastError(), std::nullopt);
    EXPECT_EQ(test::readFile(root / "shared" / "sync" / "app.quorvane.Quorvane.sync.v1.json"),
              "{}");
}

}  // namespace
}  // namespace qv
