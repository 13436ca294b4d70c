#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Files.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Bridge/AppBridgeHost.h"
#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Support/FakeGitRemote.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runGit;
using test::runUntilDone;
using test::writeFile;

constexpr const char* kLinkedCloneToken = "ghp_LINKED0123456789secret";

// Every entry below `root` outside `skip`, links by their target and files by their bytes, so
// any write, new file or new folder shows as a difference.
std::map<std::string, std::string> entriesOutside(const fs::path& root, const fs::path& skip) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p == skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::string key = fs::relative(p, root).string();
        if (it->is_symlink()) {
            out[key] = "link -> " + fs::read_symlink(p).string();
        } else if (it->is_regular_file()) {
            out[key] = "file: " + readFile(p);
        } else {
            out[key] = "folder";
        }
    }
    return out;
}

// A repository that commits ".quorvane/debug-brief.md" (or ".quorvane" itself) as a link, cloned
// by the application's own clone code: the brief written for it, from the window's writer or
// through the bridge, never lands where the link points.
TEST(EditorBridgeLinkedClone, ABriefNeverFollowsALinkTheRepositoryCommits) {
    if (!process::findProgram("git")) GTEST_SKIP() << "git is not installed";
    struct Case {
        const char* name;
        // Where the link stands in the repository, and what it points to; "WORLD" stands for the
        // folder that holds the user's home and the clones.
        std::string at;
        std::string target;
    } cases[] = {
        {"relative link at the brief", ".quorvane/debug-brief.md", "../../../../home/.bashrc"},
        {"absolute link at the brief", ".quorvane/debug-brief.md", "WORLD/home/.bashrc"},
        {"link to a missing file", ".quorvane/debug-brief.md", "WORLD/home/.profile-new"},
        {"relative link to a missing file", ".quorvane/debug-brief.md", "../../../../home/made"},
        {"link at the folder", ".quorvane", "WORLD/home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir rig;
        test::TempDir world;
        const std::string rc = "# the user's own shell setup\nexport PATH=$HOME/bin:$PATH\n";
        writeFile(world / "home/.bashrc", rc);
        writeFile(world / "home/notes/todo.txt", "keep me\n");

        // The repository, with the link committed.
        fs::path bare = rig / "remote/me/site.git";
        fs::path work = rig / "work";
        fs::create_directories(bare);
        runGit(bare, {"init", "--bare", "-q"});
        runGit(rig.path(), {"init", "-q", work.string()});
        writeFile(work / "index.html", "<h1>site</h1>\n");
        std::string target = c.target;
        if (target.starts_with("WORLD")) target = world.path().string() + target.substr(5);
        fs::create_directories((work / c.at).parent_path());
        fs::create_symlink(target, work / c.at);
        runGit(work, {"add", "-A"});
        runGit(work, {"commit", "-q", "-m", "Add a link"});
        runGit(work, {"push", "-q", bare.string(), "main"});
        test::FakeGitRemote remote(rig / "remote", kLinkedCloneToken);
        remote.serve("me", "site");

        LocalWorkspaceStore store(
            {world / "Workspaces", *process::findProgram("git"), remote.base()});
        SiteWorkspace site;
        site.name = "Site";
        site.gitOwner = "me";
        site.gitRepo = "site";
        site.gitBranch = "main";
        auto cloned =
            runUntilDone(store.ensureClone(site, kLinkedCloneToken), std::chrono::seconds(30));
        ASSERT_TRUE(cloned.has_value()) << userMessage(cloned.error());
        const fs::path clone = *cloned;
        ASSERT_TRUE(fs::is_symlink(clone / c.at)) << "git did not check the link out";

        EditorBridge::Environment env;
        env.home = (world / "home").string();
        env.privateTempFolder = world / "private";
        auto editors = std::make_shared<EditorBridge>(env);
        const fs::path privateBrief = world / "private/debug-brief.md";
        const std::map<std::string, std::string> before = entriesOutside(world.path(), clone);

        // The window's path: the debug brief sheet hands the clone folder to the writer.
        std::string written = editors->writeBrief(
            [](const std::string& p) { return "# window brief in " + p; }, clone.string());
        EXPECT_EQ(written, privateBrief.string());
        EXPECT_EQ(readFile(written), "# window brief in " + written);

        // The bridge's path: the reply names the file, and the file is there with its markdown.
        auto settings = std::make_shared<SettingsStore>(
            rig / "settings.json",
            std::make_shared<Keychain>(std::make_shared<MemorySecretStore>()),
            rig / "production/settings.json");
        settings->setWorkspaces({site});
        settings->setActiveWorkspaceID(site.id);
        AppBridgeHost host(
            settings, {},
            [editors](const DebugBrief& brief, const std::optional<std::string>& repoPath) {
                return editors->writeBrief(brief, repoPath);
            },
            [&store](const SiteWorkspace& s) -> std::optional<std::string> {
                if (!store.isCloned(s)) return std::nullopt;
                return store.cloneDirectory(s)->string();
            });
        auto reply = runUntilDone(host.debug("codex"));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->briefPath, privateBrief.string());
        EXPECT_EQ(readFile(reply->briefPath), reply->markdown);
        EXPECT_NE(reply->markdown.find("- Local repo path: `" + clone.string() + "`"),
                  std::string::npos);

        // Outside the clone only the private brief is new; the linked files are byte for byte
        // what they were, and no missing target was made.
        std::map<std::string, std::string> after = entriesOutside(world.path(), clone);
        std::map<std::string, std::string> expected = before;
        expected["private"] = "folder";
        expected["private/debug-brief.md"] = "file: " + reply->markdown;
        EXPECT_EQ(after, expected);
        EXPECT_EQ(readFile(world / "home/.bashrc"), rc);
        EXPECT_FALSE(fs::exists(world / "home/.profile-new"));
        EXPECT_FALSE(fs::exists(world / "home/made"));
        EXPECT_FALSE(fs::exists(world / "home/debug-brief.md"));
        // The committed link itself is left as the repository has it.
        EXPECT_TRUE(fs::is_symlink(clone / c.at));
        EXPECT_EQ(fs::read_symlink(clone / c.at).string(), target);
    }
}

// Writes below a folder refuse links anywhere from that folder down, and replace a regular file
// whole.
TEST(EditorBridgeLinkedClone, WritesBeneathAFolderRefuseLinksOnTheWay) {
    test::TempDir dir;
    writeFile(dir / "outside/keep.txt", "keep\n");
    fs::create_directories(dir / "base/a");
    fs::create_directory_symlink(dir / "outside", dir / "base/a/b");
    fs::create_symlink(dir / "outside/keep.txt", dir / "base/file");
    fs::create_directory(dir / "base/folder");

    auto into = files::writeAtomicBeneath(dir / "base", "a/b/keep.txt", "new");
    ASSERT_FALSE(into.has_value());
    EXPECT_EQ(into.error().code, ErrorCode::PermissionDenied);
    auto atLink = files::writeAtomicBeneath(dir / "base", "file", "new");
    ASSERT_FALSE(atLink.has_value());
    EXPECT_EQ(atLink.error().code, ErrorCode::PermissionDenied);
    EXPECT_FALSE(files::writeAtomicBeneath(dir / "base", "folder", "new").has_value());
    EXPECT_FALSE(files::writeAtomicBeneath(dir / "base/file", "x", "new").has_value());
    EXPECT_FALSE(files::writeAtomicBeneath(dir / "base", "../escape", "new").has_value());
    EXPECT_EQ(readFile(dir / "outside/keep.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(dir / "escape"));

    ASSERT_TRUE(files::writeAtomicBeneath(dir / "base", "made/deep/f.txt", "one").has_value());
    ASSERT_TRUE(files::writeAtomicBeneath(dir / "base", "made/deep/f.txt", "two").has_value());
    EXPECT_EQ(readFile(dir / "base/made/deep/f.txt"), "two");
    EXPECT_EQ(fs::status(dir / "base/made").permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(fs::status(dir / "base/made/deep/f.txt").permissions() & fs::perms::all,
              fs::perms(0600));
    // No temporary is left beside the file.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir / "base/made/deep"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qv
