#include "Services/GitHub/LocalWorkspaceStore.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Process.h"
#include "Support/FakeGitRemote.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::runUntilDone;

constexpr const char* kCloneToken = "ghp_CLONE0123456789secret";
constexpr auto kGitTimeout = std::chrono::seconds(30);

using test::readFile;
using test::runGit;
using test::writeFile;

void writeScript(const fs::path& file, const std::string& text) {
    writeFile(file, text);
    fs::permissions(file, fs::perms::owner_all);
}

// Each call of the logging wrapper: its argument list, one entry per argument.
std::vector<std::vector<std::string>> loggedCalls(const fs::path& log) {
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(readFile(log));
    std::string line;
    while (std::getline(in, line)) {
        if (line == "--call--") {
            calls.emplace_back();
        } else if (!calls.empty()) {
            calls.back().push_back(line);
        }
    }
    return calls;
}

class LocalWorkspaceStoreTest : public ::testing::Test {
protected:
    LocalWorkspaceStoreTest() {
        site.name = "Site";
        site.gitOwner = "me";
        site.gitRepo = "site";
        site.gitBranch = "main";
    }

    // A store whose git is a wrapper that logs each argument list and then runs the real git.
    LocalWorkspaceStore loggingStore(const std::string& remoteBase) {
        std::string realGit = process::findProgram("git").value_or("/usr/bin/git");
        writeScript(tmp / "bin/git",
                    "#!/bin/sh\n{ echo --call--; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                    "} >> '" +
                        log.string() + "'\nexec '" + realGit + "' \"$@\"\n");
        return LocalWorkspaceStore({tmp / "Workspaces", (tmp / "bin/git").string(), remoteBase});
    }

    // A stand-in git that logs its arguments and runs `body` instead of git.
    LocalWorkspaceStore scriptedStore(const std::string& body) {
        writeScript(tmp / "bin/fake-git",
                    "#!/bin/sh\n{ echo --call--; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                    "} >> '" +
                        log.string() + "'\n" + body + "\n");
        return LocalWorkspaceStore(
            {tmp / "Workspaces", (tmp / "bin/fake-git").string(), "https://github.com/"});
    }

    test::TempDir tmp;
    fs::path log = tmp / "git-calls.log";
    SiteWorkspace site;
};

// A bare repository served like GitHub, with a first commit on "main" and a "dev" branch.
class LocalWorkspaceStoreRemoteTest : public LocalWorkspaceStoreTest {
protected:
    void SetUp() override {
        if (!process::findProgram("git")) GTEST_SKIP() << "git is not installed";
        fs::create_directories(bare);
        runGit(bare, {"init", "--bare", "-q"});
        runGit(tmp.path(), {"init", "-q", work.string()});
        writeFile(work / "index.html", "<h1>v1</h1>\n");
        runGit(work, {"add", "index.html"});
        runGit(work, {"commit", "-q", "-m", "First"});
        runGit(work, {"push", "-q", bare.string(), "main"});
        runGit(work, {"checkout", "-q", "-b", "dev"});
        writeFile(work / "dev.html", "dev\n");
        runGit(work, {"add", "dev.html"});
        runGit(work, {"commit", "-q", "-m", "Dev"});
        runGit(work, {"push", "-q", bare.string(), "dev"});
        runGit(work, {"checkout", "-q", "main"});
        remote.serve("me", "site");
    }

    void pushNewCommit() {
        writeFile(work / "index.html", "<h1>v2</h1>\n");
        writeFile(work / "about.html", "about\n");
        runGit(work, {"add", "index.html", "about.html"});
        runGit(work, {"commit", "-q", "-m", "Second"});
        runGit(work, {"push", "-q", bare.string(), "main"});
    }

    void expectNoCredentialIn(const std::string& text) {
        EXPECT_EQ(text.find(kCloneToken), std::string::npos) << text;
        EXPECT_EQ(text.find(base64Encode(std::string("x-access-token:") + kCloneToken)),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("extraheader"), std::string::npos) << text;
    }

    fs::path bare = tmp / "remote/me/site.git";
    fs::path work = tmp / "work";
    test::FakeGitRemote remote{tmp / "remote", kCloneToken};
};

TEST_F(LocalWorkspaceStoreRemoteTest, ClonesThenRefreshesWithoutLeavingTheToken) {
    LocalWorkspaceStore store = loggingStore(remote.base());
    EXPECT_FALSE(store.isCloned(site));

    auto cloned = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_TRUE(cloned.has_value()) << userMessage(cloned.error());
    fs::path folder = tmp / "Workspaces/me/site";
    EXPECT_EQ(*cloned, folder);
    EXPECT_TRUE(store.isCloned(site));
    EXPECT_EQ(readFile(folder / "index.html"), "<h1>v1</h1>\n");
    EXPECT_FALSE(fs::exists(folder / "dev.html"));

    pushNewCommit();
    writeFile(folder / ".quorvane/debug-brief.md", "# brief\n");

    auto refreshed = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_TRUE(refreshed.has_value()) << userMessage(refreshed.error());
    EXPECT_EQ(*refreshed, folder);
    EXPECT_EQ(readFile(folder / "index.html"), "<h1>v2</h1>\n");
    EXPECT_EQ(readFile(folder / "about.html"), "about\n");
    EXPECT_EQ(readFile(folder / ".quorvane/debug-brief.md"), "# brief\n");

    std::string url = remote.base() + "me/site.git";
    auto calls = loggedCalls(log);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"clone", "--branch", "main", "--single-branch",
                                                  "--", url, folder.string()}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"-C", folder.string(), "fetch", "origin", "--",
                                                  "+refs/heads/main:refs/remotes/origin/main"}));
    EXPECT_EQ(calls[2][2], "status");
    EXPECT_EQ(calls[3][2], "log");
    EXPECT_EQ(calls[4][2], "diff");
    EXPECT_EQ(calls[5], (std::vector<std::string>{"-C", folder.string(), "reset", "--keep",
                                                  "origin/main", "--"}));

    // The token reached the server, yet neither the command lines nor the clone kept it.
    EXPECT_EQ(remote.refusedRequests(), 0);
    expectNoCredentialIn(readFile(log));
    std::string config = readFile(folder / ".git/config");
    expectNoCredentialIn(config);
    EXPECT_NE(config.find("url = " + url), std::string::npos) << config;
}

// Work done in the clone after it was made (an outside agent after a debug hand-off, the user in
// an editor) stops a refresh with a message that names it, and nothing in the clone is touched.
// The refresh used to reset hard and throw that work away.
TEST_F(LocalWorkspaceStoreRemoteTest, ARefreshNeverDiscardsWorkInTheClone) {
    enum class Work { Edit, Commit, UntrackedInTheWay };
    struct Case {
        const char* name;
        Work work;
        std::string message;
    } cases[] = {
        {"an uncommitted edit", Work::Edit,
         "The local clone was not refreshed, so that nothing in it is lost: uncommitted changes "
         "to index.html. Commit and push that work, or move it aside, then try again."},
        {"a local commit", Work::Commit, "1 commit not on GitHub ("},
        {"an untracked file the branch brings", Work::UntrackedInTheWay, "page-2.html"},
    };
    // The files of the working tree by their content; git's own folder changes with any fetch.
    auto workingFiles = [](const fs::path& folder) {
        std::map<std::string, std::string> out;
        for (auto it = fs::recursive_directory_iterator(folder);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path().filename() == ".git") {
                it.disable_recursion_pending();
            } else if (it->is_regular_file()) {
                out[it->path().string()] = readFile(it->path());
            }
        }
        return out;
    };
    int pushed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp / "Workspaces");
        LocalWorkspaceStore store = loggingStore(remote.base());
        auto cloned = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
        ASSERT_TRUE(cloned.has_value()) << userMessage(cloned.error());
        const fs::path folder = *cloned;
        switch (c.work) {
            case Work::Edit:
                writeFile(folder / "index.html", "local edit\n");
                break;
            case Work::Commit:
                writeFile(folder / "index.html", "agent fix\n");
                runGit(folder, {"commit", "-q", "-am", "Agent fix"});
                break;
            case Work::UntrackedInTheWay:
                writeFile(folder / "page-2.html", "my own page\n");
                break;
        }
        const std::map<std::string, std::string> before = workingFiles(folder);
        // The remote moves on meanwhile, with a page of its own.
        const std::string page = "page-" + std::to_string(pushed++) + ".html";
        writeFile(work / page, "from GitHub\n");
        runGit(work, {"add", page});
        runGit(work, {"commit", "-q", "-m", "Add " + page});
        runGit(work, {"push", "-q", bare.string(), "main"});

        auto refreshed = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
        ASSERT_FALSE(refreshed.has_value());
        const std::string message = userMessage(refreshed.error());
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (c.work == Work::Commit) {
            EXPECT_EQ(refreshed.error().kind, LocalWorkspaceError::Kind::LocalWork);
            EXPECT_NE(message.find("Agent fix"), std::string::npos) << message;
        }
        EXPECT_EQ(workingFiles(folder), before);
    }
}

// The brief the program writes into the clone is not the repository's: git leaves it out, so an
// outside agent that adds everything does not commit it and it never counts as local work. And
// a file git ignores here, which the branch on GitHub now tracks, stops the refresh by name
// instead of being replaced without a word (git treats ignored files as expendable).
TEST_F(LocalWorkspaceStoreRemoteTest, TheBriefFolderIsExcludedAndIgnoredFilesAreNeverReplaced) {
    LocalWorkspaceStore store = loggingStore(remote.base());
    auto cloned = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_TRUE(cloned.has_value()) << userMessage(cloned.error());
    const fs::path folder = *cloned;
    EXPECT_NE(readFile(folder / ".git/info/exclude").find("\n.quorvane/\n"), std::string::npos)
        << readFile(folder / ".git/info/exclude");

    writeFile(folder / ".quorvane/debug-brief.md", "# brief\n");
    runGit(folder, {"add", "-A"});
    EXPECT_EQ(test::gitOutput(folder, {"status", "--porcelain", "--untracked-files=all"}), "");

    // The user's own settings file, ignored here; then the branch starts tracking one by that
    // name.
    writeFile(folder / ".git/info/exclude",
              readFile(folder / ".git/info/exclude") + "config.local.js\n");
    writeFile(folder / "config.local.js", "my own key\n");
    writeFile(work / "config.local.js", "from GitHub\n");
    runGit(work, {"add", "config.local.js"});
    runGit(work, {"commit", "-q", "-m", "Track the config"});
    runGit(work, {"push", "-q", bare.string(), "main"});

    auto refreshed = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_FALSE(refreshed.has_value());
    EXPECT_EQ(refreshed.error().kind, LocalWorkspaceError::Kind::LocalWork);
    const std::string message = userMessage(refreshed.error());
    EXPECT_NE(message.find("config.local.js"), std::string::npos) << message;
    EXPECT_EQ(readFile(folder / "config.local.js"), "my own key\n");

    // Moved aside, the refresh goes ahead, and the exclusion is written only once.
    fs::rename(folder / "config.local.js", tmp / "config.local.js");
    refreshed = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_TRUE(refreshed.has_value()) << userMessage(refreshed.error());
    EXPECT_EQ(readFile(folder / "config.local.js"), "from GitHub\n");
    const std::string exclude = readFile(folder / ".git/info/exclude");
    EXPECT_EQ(exclude.find(".quorvane/"), exclude.rfind(".quorvane/")) << exclude;
}

TEST_F(LocalWorkspaceStoreRemoteTest, SitesOnAnotherBranchShareTheCloneFolder) {
    LocalWorkspaceStore store = loggingStore(remote.base());
    ASSERT_TRUE(runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout).has_value());

    SiteWorkspace devSite = site;
    devSite.id = Uuid::generate();
    devSite.gitBranch = "dev";
    EXPECT_EQ(store.cloneDirectory(devSite), store.cloneDirectory(site));
    auto refreshed = runUntilDone(store.ensureClone(devSite, kCloneToken), kGitTimeout);
    ASSERT_TRUE(refreshed.has_value()) << userMessage(refreshed.error());
    EXPECT_EQ(readFile(*refreshed / "dev.html"), "dev\n");
}

TEST_F(LocalWorkspaceStoreRemoteTest, MissingBranchAndWrongTokenFailWithGitsWords) {
    LocalWorkspaceStore store = loggingStore(remote.base());

    SiteWorkspace missing = site;
    missing.gitBranch = "nope";
    auto noBranch = runUntilDone(store.ensureClone(missing, kCloneToken), kGitTimeout);
    ASSERT_FALSE(noBranch.has_value());
    EXPECT_EQ(noBranch.error().kind, LocalWorkspaceError::Kind::Failed);
    std::string message = userMessage(noBranch.error());
    EXPECT_TRUE(message.starts_with("git error: ")) << message;
    EXPECT_NE(message.find("nope"), std::string::npos) << message;
    EXPECT_FALSE(store.isCloned(missing));

    const std::string wrong = "ghp_WRONG0123456789secret";
    auto refused = runUntilDone(store.ensureClone(site, wrong), kGitTimeout);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, LocalWorkspaceError::Kind::Failed);
    std::string refusal = userMessage(refused.error());
    EXPECT_TRUE(refusal.starts_with("git error: ")) << refusal;
    EXPECT_EQ(refusal.find(wrong), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find(base64Encode("x-access-token:" + wrong)), std::string::npos);
    EXPECT_GT(remote.refusedRequests(), 0);
    EXPECT_EQ(readFile(log).find(wrong), std::string::npos);
}

TEST_F(LocalWorkspaceStoreRemoteTest, AFolderThatIsNotACloneIsReportedByGit) {
    LocalWorkspaceStore store = loggingStore(remote.base());
    writeFile(tmp / "Workspaces/me/site/notes.txt", "mine\n");
    EXPECT_FALSE(store.isCloned(site));
    auto result = runUntilDone(store.ensureClone(site, kCloneToken), kGitTimeout);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, LocalWorkspaceError::Kind::Failed);
    EXPECT_NE(userMessage(result.error()).find("already exists"), std::string::npos);
    EXPECT_EQ(readFile(tmp / "Workspaces/me/site/notes.txt"), "mine\n");
}

TEST_F(LocalWorkspaceStoreTest, CredentialGoesThroughTheEnvironmentOnly) {
    fs::path envDump = tmp / "env.txt";
    // The stand-in leaves a clone's own folder behind, as git does.
    LocalWorkspaceStore store = scriptedStore("env | grep -E '^GIT_(CONFIG|TERMINAL)' | sort > '" +
                                              envDump.string() + "'; mkdir -p \"$7/.git\"");
    auto result = runUntilDone(store.ensureClone(site, kCloneToken));
    ASSERT_TRUE(result.has_value()) << userMessage(result.error());
    std::string env = readFile(envDump);
    EXPECT_NE(env.find("GIT_CONFIG_KEY_0=http.extraheader"), std::string::npos) << env;
    EXPECT_NE(env.find("GIT_CONFIG_VALUE_0=Authorization: Basic " +
                       base64Encode(std::string("x-access-token:") + kCloneToken)),
              std::string::npos);
    EXPECT_NE(env.find("GIT_TERMINAL_PROMPT=0"), std::string::npos);
    EXPECT_EQ(readFile(log).find(kCloneToken), std::string::npos);
    // The owner folder is made before the clone runs.
    EXPECT_TRUE(fs::is_directory(tmp / "Workspaces/me"));
}

TEST_F(LocalWorkspaceStoreTest, TokenWithAControlCharacterNeverRunsGit) {
    LocalWorkspaceStore store = scriptedStore("exit 0");
    for (const std::string bad : {"tok\n", "tok\r", "to\tk"}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        auto result = runUntilDone(store.ensureClone(site, bad));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, LocalWorkspaceError::Kind::BadToken);
        EXPECT_EQ(userMessage(result.error()),
                  "The GitHub token contains a line break or another control character. Paste "
                  "it again in Settings \u2192 GitHub.");
    }
    EXPECT_EQ(readFile(log), "");
}

TEST_F(LocalWorkspaceStoreTest, ErrorOutputIsTrimmedAndMasked) {
    LocalWorkspaceStore store = scriptedStore(
        "printf '  fatal: could not read from https://x-access-token:ghp_OTHER@github.com/me/site "
        "(%s)\\n\\n' '" +
        std::string(kCloneToken) + "' >&2\nexit 128");
    auto result = runUntilDone(store.ensureClone(site, kCloneToken));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(userMessage(result.error()),
              "git error: fatal: could not read from https://x-access-token:***@github.com/me/site "
              "(***)");
}

TEST_F(LocalWorkspaceStoreTest, LongErrorOutputIsCutAfterItIsMasked) {
    // 1,637 lines of 10 bytes put an echo of the token across the 16 KiB bound; 200 KB follow.
    LocalWorkspaceStore store = scriptedStore(
        "i=0; while [ $i -lt 1637 ]; do printf 'fatal: 12\\n' >&2; i=$((i+1)); done\n"
        "printf '%s x-access-token:ghp_OTHER@github.com\\n' '" +
        std::string(kCloneToken) +
        "' >&2\n"
        "head -c 200000 /dev/zero | tr '\\0' 'z' >&2\nexit 128");
    auto result = runUntilDone(store.ensureClone(site, kCloneToken));
    ASSERT_FALSE(result.has_value());
    std::string message = userMessage(result.error());
    EXPECT_LT(message.size(), 17u * 1024);
    EXPECT_TRUE(message.ends_with("\n…")) << message.substr(message.size() - 100);
    EXPECT_EQ(message.find("CLONE"), std::string::npos);
    EXPECT_EQ(message.find("ghp_OTHER"), std::string::npos);
}

TEST_F(LocalWorkspaceStoreTest, AFailedFetchSkipsTheReset) {
    // A ".git" file, as in a worktree, counts as a clone.
    writeFile(tmp / "Workspaces/me/site/.git", "gitdir: /elsewhere\n");
    LocalWorkspaceStore store = scriptedStore("echo 'fatal: no network' >&2\nexit 1");
    EXPECT_TRUE(store.isCloned(site));
    auto result = runUntilDone(store.ensureClone(site, kCloneToken));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(userMessage(result.error()), "git error: fatal: no network");
    auto calls = loggedCalls(log);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][2], "fetch");
}

TEST_F(LocalWorkspaceStoreTest, MissingGitRunsNothing) {
    LocalWorkspaceStore store({tmp / "Workspaces", (tmp / "no-such-git").string(), ""});
    auto result = runUntilDone(store.ensureClone(site, kCloneToken));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(userMessage(result.error()),
              "git wasn't found on this machine. Install git (install it with your package "
              "manager).");
    LocalWorkspaceStore none({tmp / "Workspaces", "", ""});
    EXPECT_EQ(runUntilDone(none.ensureClone(site, kCloneToken)).error().kind,
              LocalWorkspaceError::Kind::GitMissing);
}

TEST_F(LocalWorkspaceStoreTest, UnsafeNamesNeverReachGitOrTheFileSystem) {
    LocalWorkspaceStore store = scriptedStore("exit 0");
    struct Case {
        std::string owner, repo, branch;
    };
    const Case cases[] = {
        {"..", "site", "main"},
        {"me", "..", "main"},
        {"me/..", "site", "main"},
        {"me", "a/b", "main"},
        {"me", "site", "--upload-pack=touch x"},
        {"me", "site", ""},
        {"-me", "site", "main"},
        {"me", "site", "a..b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner + " " + c.repo + " " + c.branch);
        SiteWorkspace bad = site;
        bad.gitOwner = c.owner;
        bad.gitRepo = c.repo;
        bad.gitBranch = c.branch;
        auto result = runUntilDone(store.ensureClone(bad, kCloneToken));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, LocalWorkspaceError::Kind::InvalidName);
    }
    EXPECT_TRUE(loggedCalls(log).empty());
    SiteWorkspace escape = site;
    escape.gitOwner = "..";
    EXPECT_FALSE(store.cloneDirectory(escape).has_value());
    EXPECT_FALSE(store.isCloned(escape));
}

TEST_F(LocalWorkspaceStoreTest, RootIsCreatedWhenRead) {
    LocalWorkspaceStore store({tmp / "data/Quorvane/Workspaces", "", ""});
    EXPECT_EQ(store.rootDirectory(), tmp / "data/Quorvane/Workspaces");
    EXPECT_TRUE(fs::is_directory(tmp / "data/Quorvane/Workspaces"));
}

}  // namespace
}  // namespace qv
