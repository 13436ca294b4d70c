/*
 * Runs the open-in-editor flow with shell scripts in place of git and the editor, inside a
 * temporary folder. Each test chooses what the git script does and whether a token and an editor
 * exist, then looks at the status messages: with a site to open, a preparing message and one
 * outcome. The folder ends up either with the editor script or with the file manager callback.
 * Files left by the scripts show what was really called.
 */
#include "Controllers/Sites/OpenInVSCode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Services/Editor/EditorBridge.h"
#include "Services/GitHub/LocalWorkspaceStore.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeExecutable(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms(0755));
}

using test::readFile;

class OpenInVSCodeTest : public ::testing::Test {
protected:
    // Points the home, search path and data folders into the temporary folder, so that an editor
    // is found only if a test puts one there.
    void SetUp() override {
        settings = std::make_shared<SettingsStore>(dir / "settings.json", keychain,
                                                   dir / "production" / "settings.json");
        site.name = "Blog";
        site.gitOwner = "ana";
        site.gitRepo = "blog";
        EditorBridge::Environment env;
        env.home = (dir / "home").string();
        env.searchPath = (dir / "bin").string();
        env.dataDirs = {(dir / "share").string()};
        // No file is ever made at this path, so no real login shell can add its own search path.
        env.loginShell = (dir / "no-shell").string();
        env.privateTempFolder = dir / "private";
        editors = std::make_shared<EditorBridge>(env);
        // Some candidates may be fixed paths outside the folder above. With a real VS Code there
        // the fallback test couldn't hold and the real program might start, so the fixture's tests
        // are skipped.
        for (const auto& editor : editors->guiEditors()) {
            for (const auto& candidate : editor.cliCandidates) {
                if (editor.id == "vscode" && fs::exists(candidate)) {
                    GTEST_SKIP() << "VS Code is installed on this machine: " << candidate;
                }
            }
        }
    }

    // A stand-in git: the clone folder's last argument gets a ".git", or git fails as told.
    OpenInVSCode::Dependencies deps(const std::string& gitBody) {
        writeExecutable(dir / "git", gitBody);
        auto store = std::make_shared<LocalWorkspaceStore>(
            LocalWorkspaceStore::Options{dir / "Workspaces", (dir / "git").string(), "https://x/"});
        // Records the folder and returns true, as if a file manager had opened it.
        return OpenInVSCode::Dependencies{settings, store, editors, [this](const std::string& f) {
                                              fileManagerFolders.push_back(f);
                                              return true;
                                          }};
    }

    std::vector<std::string> run(OpenInVSCode::Dependencies d) {
        std::vector<std::string> statuses;
        // The flow drops its status callback when it ends: no message can come after that.
        auto held = std::make_shared<bool>(true);
        // Watches the flag without owning it. The only owner moves into the callback, so expiry
        // means that the flow has let go of the callback; a copy kept here would make the wait
        // below run out.
        std::weak_ptr<bool> flowRuns = held;
        OpenInVSCode::open(
            std::move(d), site,
            [&statuses, held = std::move(held)](const std::string& s) { statuses.push_back(s); });
        EXPECT_FALSE(statuses.empty());
        EXPECT_TRUE(test::waitFor([&] { return flowRuns.expired(); }, "the flow to end"));
        EXPECT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses[0], OpenInVSCode::kPreparing);
        return statuses;
    }

    // The stand-in editor writes its arguments whole: the shell's ">" makes the file before echo
    // fills it, and a test waiting for the file could read it empty.
    void writeFakeCode() {
        const auto args = (dir / "code-args").string();
        // The move stays within one folder, so it is a plain rename and code-args appears already
        // filled.
        writeExecutable(dir / "bin/code", "echo \"$@\" > '" + args + ".part' && /bin/mv '" + args +
                                              ".part' '" + args + "'");
    }

    // "for a" without a list walks the script's arguments, which leaves the last one, the clone
    // folder, in $last.
    static constexpr const char* kCloneOK = "for a; do last=$a; done; mkdir -p \"$last/.git\"";

    // Declared first and so destroyed last, after the settings and editors that were given paths
    // inside it.
    test::TempDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(secrets);
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<EditorBridge> editors;
    std::vector<std::string> fileManagerFolders;
    SiteWorkspace site;
};

TEST_F(OpenInVSCodeTest, WithoutATokenNothingIsCloned) {
    // This git would leave a file behind if it ran, so the file's absence proves that the token
    // check comes first.
    auto statuses = run(deps("touch '" + (dir / "git-ran").string() + "'"));
    EXPECT_EQ(statuses[1], OpenInVSCode::kNoToken);
    EXPECT_FALSE(fs::exists(dir / "git-ran"));
}

TEST_F(OpenInVSCodeTest, ACloneFailureShowsItsOwnMessage) {
    keychain->set("tok", "github.token");
    auto statuses = run(deps("echo 'fatal: repository not found' >&2; exit 128"));
    EXPECT_NE(statuses[1].find("repository not found"), std::string::npos) << statuses[1];
}

TEST_F(OpenInVSCodeTest, OpensTheCloneInVSCodeWhenItIsFound) {
    keychain->set("tok", "github.token");
    writeFakeCode();
    auto statuses = run(deps(kCloneOK));
    EXPECT_EQ(statuses[1], OpenInVSCode::kOpened);
    // The status can arrive before the editor script has finished, so its output is waited for
    // separately.
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(dir / "code-args"); }));
    // echo joins its arguments with blanks, so the exact match also shows that the folder was the
    // only one.
    EXPECT_EQ(readFile(dir / "code-args"), (dir / "Workspaces/ana/blog").string() + "\n");
    EXPECT_TRUE(fileManagerFolders.empty());
}

// A clone with work of its own is not refreshed, and still opens, with the message naming that
// work in place of "Opened".
TEST_F(OpenInVSCodeTest, ACloneWithLocalWorkOpensAsItIs) {
    keychain->set("tok", "github.token");
    // A .git folder already in place makes the flow refresh the clone instead of making a new one.
    fs::create_directories(dir / "Workspaces/ana/blog/.git");
    writeFakeCode();
    // The flow puts two arguments before the git command, which makes the command $3. Each one is
    // logged, and status answers with one changed file, ended by a zero byte.
    auto statuses = run(deps("echo \"$3\" >> '" + (dir / "git-calls").string() +
                             "'\ncase \"$3\" in status) printf ' M index.html\\0';; esac"));
    EXPECT_EQ(statuses[1],
              "The local clone was not refreshed, so that nothing in it is lost: uncommitted "
              "changes to index.html. Commit and push that work, or move it aside, then try "
              "again.");
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(dir / "code-args"); }));
    EXPECT_EQ(readFile(dir / "code-args"), (dir / "Workspaces/ana/blog").string() + "\n");
    // The list ends with log: after finding local work the flow runs no git command that could
    // change the clone.
    EXPECT_EQ(readFile(dir / "git-calls"), "fetch\nstatus\nlog\n");
}

TEST_F(OpenInVSCodeTest, TheFileManagerFallbackIsNotReportedAsVSCode) {
    keychain->set("tok", "github.token");
    // No editor script is written here, so the search finds nothing and the folder goes to the
    // callback.
    auto statuses = run(deps(kCloneOK));
    EXPECT_EQ(statuses[1], OpenInVSCode::kNotFound);
    EXPECT_EQ(fileManagerFolders,
              (std::vector<std::string>{(dir / "Workspaces/ana/blog").string()}));
}

TEST_F(OpenInVSCodeTest, TheActiveSiteOrAskForOne) {
    std::vector<std::string> statuses;
    auto record = [&](const std::string& s) { statuses.push_back(s); };
    // With no site the answer comes before the call returns, and without a preparing message.
    OpenInVSCode::openActiveSite(deps(kCloneOK), record);
    EXPECT_EQ(statuses, (std::vector<std::string>{std::string(OpenInVSCode::kNoSite)}));

    statuses.clear();
    settings_store_operations::addWorkspace(*settings, site);
    OpenInVSCode::openActiveSite(deps(kCloneOK), record);
    ASSERT_TRUE(test::spinUntil([&] { return statuses.size() == 2; }));
    // No token is set in this test, so the flow for the added site stops there and never reaches
    // git.
    EXPECT_EQ(statuses, (std::vector<std::string>{std::string(OpenInVSCode::kPreparing),
                                                  std::string(OpenInVSCode::kNoToken)}));
}

}  // namespace
}  // namespace qv
