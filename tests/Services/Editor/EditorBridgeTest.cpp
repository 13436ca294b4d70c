#include "Services/Editor/EditorBridge.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Services/PollUntil.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

using namespace std::chrono_literals;

// A site folder name that would run code if any shell read it as a command.
constexpr const char* kHostileName = "My \"site\" 'x'; $(touch pwned) `touch pwned2` &";

using test::readFile;

void writeExecutable(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    fs::permissions(p, fs::perms(0755));
}

// A program that writes its arguments, one per line, and the mark its launch context set.
void writeLaunchLogger(const fs::path& p, const fs::path& log) {
    writeExecutable(
        p, "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo \"context: $QV_LAUNCH_MARK\"; } > '" +
               log.string() + ".tmp'\nmv '" + log.string() + ".tmp' '" + log.string() + "'\n");
}

void writeEntry(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "[Desktop Entry]\nName=Editor\n" << body;
}

// An application entry that runs `program` with the files it is given.
std::string application(const fs::path& program) {
    return "Type=Application\nExec=" + program.string() + " %F\n";
}

bool anySystemEditorInstalled(const EditorBridge& bridge) {
    for (const auto& editor : bridge.guiEditors()) {
        for (const auto& candidate : editor.cliCandidates) {
            if (fs::exists(candidate)) return true;
        }
    }
    return false;
}

class EditorBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The login shell knows only its own folder and greets before answering, as profiles do.
        writeExecutable(dir_ / "loginshell",
                        "#!/bin/sh\necho \"$*\" >> '" + (dir_ / "shell.log").string() +
                            "'\necho 'Welcome back!'\n"
                            "case \"$2\" in *codex) echo \"alias codex='npx codex'\"; exit 0;; "
                            "esac\nPATH='" +
                            (dir_ / "shellbin").string() +
                            "'\nexport PATH\nexec /bin/sh -c \"$2\"\n");
        fs::create_directories(dir_ / "shellbin");
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "share/applications");
    }

    std::shared_ptr<EditorBridge> makeBridge() {
        EditorBridge::Environment env;
        env.home = (dir_ / "home").string();
        env.searchPath = (dir_ / "bin").string();
        env.dataDirs = {(dir_ / "share").string(), (dir_ / "missing").string()};
        env.loginShell = (dir_ / "loginshell").string();
        env.privateTempFolder = dir_ / "private";
        env.shellTimeout = shellTimeout_;
        // Each launch gets a new context, which marks the programs started in it and notes
        // what started them.
        env.launchContext = [this] {
            auto context = gobj::adopt(g_app_launch_context_new());
            g_app_launch_context_setenv(context.get(), "QV_LAUNCH_MARK", "given");
            g_signal_connect(
                context.get(), "launched",
                G_CALLBACK(+[](GAppLaunchContext*, GAppInfo* info, GVariant*,
                               std::vector<std::string>* launched) {
                    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
                    launched->push_back(file ? file : g_app_info_get_commandline(info));
                }),
                &launched_);
            ++contexts_;
            return context;
        };
        return std::make_shared<EditorBridge>(std::move(env));
    }

    int shellStarts() {
        std::string log = readFile(dir_ / "shell.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    test::TempDir dir_;
    std::chrono::milliseconds shellTimeout_{5000};
    int contexts_ = 0;
    // What each launch started: its desktop entry's file, or the command line made for it.
    std::vector<std::string> launched_;
};

TEST_F(EditorBridgeTest, DetectsToolsThroughDesktopEntriesPathAndLoginShell) {
    auto bridge = makeBridge();
    if (anySystemEditorInstalled(*bridge)) GTEST_SKIP() << "an editor is installed on this machine";
    writeExecutable(dir_ / "bin/cursor", "#!/bin/sh\n");
    writeEntry(dir_ / "share/applications/code.desktop", application(dir_ / "bin/cursor"));
    writeExecutable(dir_ / "shellbin/claude", "#!/bin/sh\n");
    writeExecutable(dir_ / "shellbin/codex", "#!/bin/sh\n");  // hidden behind an alias

    auto editors = test::runUntilDone(bridge->detectedGUIEditors(), 20s);
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors[0].editor.id, "vscode");
    EXPECT_EQ(editors[0].cli, std::nullopt);
    EXPECT_EQ(editors[1].editor.id, "cursor");
    EXPECT_EQ(editors[1].cli, (dir_ / "bin/cursor").string());

    auto agents = test::runUntilDone(bridge->detectedCLIAgents(), 20s);
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents[0].agent.displayName, "Claude Code");
    EXPECT_EQ(agents[0].cli, (dir_ / "shellbin/claude").string());
    EXPECT_EQ(shellStarts(), 5);  // code, cursor, codex, claude, opencode
    EXPECT_EQ(readFile(dir_ / "shell.log").substr(0, 16), "-lc command -v c");

    // Answers, found or not, hold until restart: nothing new is asked and a late install stays
    // unlisted.
    writeExecutable(dir_ / "shellbin/opencode", "#!/bin/sh\n");
    auto again = test::runUntilDone(bridge->detectedCLIAgents(), 20s);
    EXPECT_EQ(again, agents);
    EXPECT_EQ(test::runUntilDone(bridge->detectedGUIEditors(), 20s), editors);
    EXPECT_EQ(shellStarts(), 5);
}

TEST_F(EditorBridgeTest, CandidatePathsWinAndAreCheckedEveryTime) {
    auto bridge = makeBridge();
    const auto& cursor = bridge->guiEditors()[1];
    std::string local = (dir_ / "home/.local/bin/cursor").string();
    ASSERT_NE(std::find(cursor.cliCandidates.begin(), cursor.cliCandidates.end(), local),
              cursor.cliCandidates.end());
    EXPECT_EQ(test::runUntilDone(bridge->resolveCLI({local}, {}), 20s), std::nullopt);
    writeExecutable(local, "#!/bin/sh\n");
    EXPECT_EQ(test::runUntilDone(bridge->resolveCLI({local}, {"cursor"}), 20s), local);
    EXPECT_EQ(shellStarts(), 0);
}

TEST_F(EditorBridgeTest, ASilentShellIsGivenUp) {
    // A shell silent for an hour: one that were waited for would outlast the wait's bound.
    writeExecutable(dir_ / "loginshell", "#!/bin/sh\nexec sleep 3600\n");
    shellTimeout_ = 300ms;
    auto bridge = makeBridge();
    EXPECT_EQ(test::runUntilDone(bridge->resolveCLI({}, {"claude"}), 10s), std::nullopt);
}

// The editor starts through the program found for it; without one, through its desktop entry as
// the desktop reads it: the first folder's copy that GIO can start, unless the user hid it.
TEST_F(EditorBridgeTest, TheDesktopEntryIsChosenAsTheDesktopWouldReadIt) {
    auto bridge = makeBridge();
    const auto& vscode = bridge->guiEditors()[0];
    ASSERT_EQ(vscode.desktopEntries, (std::vector<std::string>{"code.desktop", "code_code.desktop",
                                                               "com.visualstudio.code.desktop"}));
    writeExecutable(dir_ / "bin/code", "#!/bin/sh\n");
    const std::string program = (dir_ / "bin/code").string();
    const fs::path user = dir_ / "share/applications";
    const fs::path system = dir_ / "system/applications";

    struct Case {
        const char* what;
        std::vector<std::pair<fs::path, std::string>> entries;
        std::optional<std::string> cli;
        // The chosen entry's file, the program's command line, or nothing.
        std::optional<std::string> chosen;
    };
    const std::string exec = application(program);
    const Case cases[] = {
        {"nothing installed", {}, std::nullopt, std::nullopt},
        {"only the program", {}, program, program + " %f"},
        {"the program before an entry",
         {{system / "code.desktop", exec}},
         program,
         program + " %f"},
        {"an entry in a later folder",
         {{system / "code.desktop", exec}},
         std::nullopt,
         (system / "code.desktop").string()},
        {"a program that went away is not replaced by the entry",
         {{system / "code.desktop", exec}},
         (dir_ / "bin/gone").string(),
         std::nullopt},
        {"the first folder's copy wins",
         {{system / "code.desktop", exec}, {user / "code.desktop", exec}},
         std::nullopt,
         (user / "code.desktop").string()},
        {"a copy for a missing program is passed over",
         {{system / "code.desktop", exec},
          {user / "code.desktop", application("/nonexistent/code")}},
         std::nullopt,
         (system / "code.desktop").string()},
        {"a link is not an application",
         {{user / "code.desktop", "Type=Link\nURL=https://example.com\n"}},
         std::nullopt,
         std::nullopt},
        {"the user's hidden copy removes it",
         {{system / "code.desktop", exec}, {user / "code.desktop", exec + "Hidden=true\n"}},
         std::nullopt,
         std::nullopt},
        {"a later id of the same editor",
         {{system / "com.visualstudio.code.desktop", exec}},
         std::nullopt,
         (system / "com.visualstudio.code.desktop").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(user);
        fs::remove_all(system);
        for (const auto& [file, body] : c.entries) writeEntry(file, body);
        EditorBridge::Environment env;
        env.dataDirs = {(dir_ / "share").string(), (dir_ / "system").string()};
        auto launcher = EditorBridge(env).launcherFor(vscode, c.cli);
        std::optional<std::string> chosen;
        if (launcher) {
            const char* file = g_desktop_app_info_get_filename(launcher.get());
            chosen = file ? file : g_app_info_get_commandline(G_APP_INFO(launcher.get()));
        }
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST_F(EditorBridgeTest, OpensEditorsInALaunchContextWithThePathAsOneArgument) {
    auto bridge = makeBridge();
    fs::path site = dir_ / kHostileName;
    fs::create_directories(site);
    // The program's own folder has a name a shell or a field code would take apart.
    const fs::path program = dir_ / "bin" / "it's 100%f $(touch pwned)" / "code";
    writeLaunchLogger(program, dir_ / "code.args");
    const auto& vscode = bridge->guiEditors()[0];

    ASSERT_TRUE(bridge->openGUI(site.string(), vscode, program.string()));
    ASSERT_TRUE(test::pollUntil([&] { return fs::exists(dir_ / "code.args"); }));
    EXPECT_EQ(readFile(dir_ / "code.args"), site.string() + "\ncontext: given\n");
    EXPECT_EQ(contexts_, 1);
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_TRUE(launched_[0].ends_with(" %f")) << launched_[0];

    // Without a program the editor's desktop entry launches it, still with one argument.
    EXPECT_FALSE(bridge->openGUI(site.string(), vscode, std::nullopt));
    writeLaunchLogger(dir_ / "bin/fake-code-entry", dir_ / "entry.args");
    const fs::path entry = dir_ / "share/applications/com.visualstudio.code.desktop";
    writeEntry(entry, application(dir_ / "bin/fake-code-entry"));
    ASSERT_TRUE(bridge->openGUI(site.string(), vscode, std::nullopt));
    ASSERT_TRUE(test::pollUntil([&] { return fs::exists(dir_ / "entry.args"); }));
    EXPECT_EQ(readFile(dir_ / "entry.args"), site.string() + "\ncontext: given\n");
    EXPECT_EQ(launched_.back(), entry.string());

    // With both, the program starts it: the entry is not run as well.
    fs::remove(dir_ / "code.args");
    fs::remove(dir_ / "entry.args");
    ASSERT_TRUE(bridge->openGUI(site.string(), vscode, program.string()));
    ASSERT_TRUE(test::pollUntil([&] { return fs::exists(dir_ / "code.args"); }));
    EXPECT_FALSE(fs::exists(dir_ / "entry.args"));
    EXPECT_EQ(contexts_, 3);

    // A program that cannot start is a failed launch, not a crash or a wait.
    const auto& cursor = bridge->guiEditors()[1];
    EXPECT_FALSE(bridge->openGUI(site.string(), cursor, (dir_ / "bin/missing-cursor").string()));

    // Nothing is left to wait for: a shell that ran the name's commands would have done so
    // while expanding the very argument the stand-in received whole.
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists(site / "pwned"));
    EXPECT_FALSE(fs::exists(program.parent_path() / "pwned"));
}

TEST_F(EditorBridgeTest, RunsTheAgentInATerminalInsideTheSiteFolder) {
    auto bridge = makeBridge();
    fs::path site = dir_ / "sites" / kHostileName;
    fs::create_directories(site);
    fs::path agent = dir_ / "agents dir" / "claude";
    writeExecutable(agent, "#!/bin/sh\npwd > '" + (dir_ / "agent.pwd").string() + "'\n");

    EXPECT_FALSE(bridge->openAgentInTerminal(agent.string(), site.string()));

    // The stand-in terminal notes its arguments, runs the command after "-e", and says when
    // that command has ended: by then whatever it was going to run has run.
    writeExecutable(dir_ / "bin/x-terminal-emulator",
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir_ / "terminal.args").string() +
                        "'\nshift\nSHELL=/bin/true \"$@\"\n: > '" +
                        (dir_ / "terminal.done").string() + "'\n");
    ASSERT_TRUE(bridge->openAgentInTerminal(agent.string(), site.string()));
    ASSERT_TRUE(test::pollUntil([&] { return fs::exists(dir_ / "terminal.done"); }));
    EXPECT_EQ(readFile(dir_ / "agent.pwd"), site.string() + "\n");
    std::string args = readFile(dir_ / "terminal.args");
    EXPECT_TRUE(args.starts_with("-e\n/bin/sh\n-c\n")) << args;
    EXPECT_TRUE(args.ends_with("\n" + site.string() + "\n" + agent.string() + "\n")) << args;
    EXPECT_FALSE(fs::exists(site / "pwned"));
    EXPECT_FALSE(fs::exists(site / "pwned2"));
    EXPECT_FALSE(fs::exists(dir_ / "sites/pwned"));
}

TEST_F(EditorBridgeTest, WritesTheBriefIntoTheCloneOrThePrivateFolder) {
    auto bridge = makeBridge();
    auto render = [](const std::string& path) { return "# Brief\n\nSaved to `" + path + "`.\n"; };

    for (std::optional<std::string> none :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        std::string path = bridge->writeBrief(render, none);
        EXPECT_EQ(path, (dir_ / "private/debug-brief.md").string());
        EXPECT_EQ(readFile(path), render(path));
    }

    fs::path clone = dir_ / "clone";
    fs::create_directories(clone);
    std::string path = bridge->writeBrief(render, clone.string());
    EXPECT_EQ(path, (clone / ".quorvane/debug-brief.md").string());
    EXPECT_EQ(readFile(path), render(path));
    // A second brief replaces the first.
    bridge->writeBrief([](const std::string&) { return std::string("second"); }, clone.string());
    EXPECT_EQ(readFile(path), "second");
}

TEST_F(EditorBridgeTest, ACapturedBriefNamesWhereItWasSaved) {
    auto bridge = makeBridge();
    DebugBrief brief;
    brief.context.siteName = "Blog";
    fs::create_directories(dir_ / "clone");
    std::string path = bridge->writeBrief(brief, (dir_ / "clone").string());
    EXPECT_EQ(readFile(path), brief.markdown(path));
    EXPECT_NE(readFile(path).find(path), std::string::npos);
}

TEST_F(EditorBridgeTest, ACloneCannotRedirectTheBriefWithALink) {
    auto bridge = makeBridge();
    fs::path clone = dir_ / "clone";
    fs::create_directories(clone);
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directory_symlink(dir_ / "elsewhere", clone / ".quorvane");

    std::string path =
        bridge->writeBrief([](const std::string&) { return std::string("brief"); }, clone.string());
    EXPECT_EQ(path, (dir_ / "private/debug-brief.md").string());
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

}  // namespace
}  // namespace qv
