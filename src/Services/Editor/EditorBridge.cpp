#include "Services/Editor/EditorBridge.h"

#include "Platform/Core/AppLaunch.h"
#include "Platform/Core/Files.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Process.h"
#include "Platform/Core/Text.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace qv {
namespace {

// Runs the agent in the folder, then leaves the user's shell open, as a terminal window would.
// The folder and the program arrive as positional parameters, never as part of the script.
constexpr const char* kTerminalScript = "cd -- \"$1\" && \"$2\"; exec \"${SHELL:-/bin/sh}\"";

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Command names come from our own tables; the check keeps that true for the shell's sake.
bool isPlainCommandName(const std::string& name) {
    if (name.empty() || name.front() == '-') return false;
    for (char c : name) {
        if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

std::vector<std::string> splitPath(const std::string& searchPath) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        if (end > start) out.push_back(searchPath.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// GIO reads the command line as a desktop entry's Exec key: through its shell-like parser once
// each field code ("%f") is expanded. So the program's path is quoted for that parser and a
// per cent sign in it, which would start a field code, is doubled.
std::string execKeyFor(const std::string& program) {
    const bool plain = std::all_of(program.begin(), program.end(), [](char c) {
        return g_ascii_isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    });
    std::string quoted = plain ? program : gobj::CharPtr(g_shell_quote(program.c_str())).get();
    std::string exec;
    for (char c : quoted) {
        exec += c;
        if (c == '%') exec += '%';
    }
    return exec;
}

std::string loginShellOfUser() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell && *pw->pw_shell) {
        return pw->pw_shell;
    }
    if (const char* shell = g_getenv("SHELL"); shell && *shell) return shell;
    return "/bin/sh";
}

}  // namespace

EditorBridge::Environment EditorBridge::Environment::current() {
    Environment env;
    env.home = g_get_home_dir();
    const char* path = g_getenv("PATH");
    env.searchPath = path ? path : "/usr/local/bin:/usr/bin:/bin";
    env.dataDirs.push_back(g_get_user_data_dir());
    for (const char* const* dir = g_get_system_data_dirs(); *dir; ++dir)
        env.dataDirs.push_back(*dir);
    env.loginShell = loginShellOfUser();
    env.privateTempFolder = paths::privateTempDir();
    env.launchContext = &app_launch::newContext;
    return env;
}

EditorBridge::EditorBridge(Environment environment) : environment_(std::move(environment)) {
    const std::string& home = environment_.home;
    guiEditors_ = {
        GUIEditor{
            "vscode",
            "VS Code",
            "chevron.left.forwardslash.chevron.right",
            {"/usr/bin/code", "/usr/share/code/bin/code", "/snap/bin/code", "/usr/local/bin/code",
             home + "/.local/bin/code", "/var/lib/flatpak/exports/bin/com.visualstudio.code",
             home + "/.local/share/flatpak/exports/bin/com.visualstudio.code"},
            {"code"},
            {"code.desktop", "code_code.desktop", "com.visualstudio.code.desktop"}},
        GUIEditor{"cursor",
                  "Cursor",
                  "cursorarrow.rays",
                  {"/usr/bin/cursor", "/usr/share/cursor/bin/cursor", "/usr/local/bin/cursor",
                   home + "/.local/bin/cursor"},
                  {"cursor"},
                  {"cursor.desktop"}},
    };
}

std::shared_ptr<EditorBridge> EditorBridge::shared() {
    static const std::shared_ptr<EditorBridge> bridge =
        std::make_shared<EditorBridge>(Environment::current());
    return bridge;
}

const std::vector<EditorBridge::CLIAgent>& EditorBridge::cliAgents() {
    static const std::vector<CLIAgent> agents = {
        {"codex", "Codex", "terminal", {"codex"}},
        {"claude", "Claude Code", "terminal", {"claude"}},
        {"opencode", "opencode", "chevron.left.forwardslash.chevron.right", {"opencode"}},
    };
    return agents;
}

const std::vector<EditorBridge::Terminal>& EditorBridge::terminals() {
    static const std::vector<Terminal> list = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"kgx", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"xterm", "-e"},
    };
    return list;
}

Task<std::vector<EditorBridge::DetectedEditor>> EditorBridge::detectedGUIEditors() {
    auto self = shared_from_this();
    std::vector<DetectedEditor> found;
    for (const GUIEditor& editor : guiEditors_) {
        auto cli = co_await resolveCLI(editor.cliCandidates, editor.cliNames);
        bool hasEntry = false;
        for (const auto& id : editor.desktopEntries) {
            if (desktopEntry(id)) {
                hasEntry = true;
                break;
            }
        }
        if (cli || hasEntry) found.push_back({editor, cli});
    }
    co_return found;
}

Task<std::vector<EditorBridge::DetectedAgent>> EditorBridge::detectedCLIAgents() {
    auto self = shared_from_this();
    std::vector<DetectedAgent> found;
    for (const CLIAgent& agent : cliAgents()) {
        auto cli = co_await resolveCLI({}, agent.cliNames);
        if (cli) found.push_back({agent, *cli});
    }
    co_return found;
}

Task<std::optional<std::string>> EditorBridge::resolveCLI(std::vector<std::string> candidates,
                                                          std::vector<std::string> names) {
    auto self = shared_from_this();
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate)) co_return candidate;
    }
    for (const auto& name : names) {
        auto cached = cliCache_.find(name);
        if (cached != cliCache_.end()) {
            if (cached->second) co_return cached->second;
            continue;
        }
        auto path = co_await lookUpName(name);
        cliCache_.emplace(name, path);
        if (path) co_return path;
    }
    co_return std::nullopt;
}

Task<std::optional<std::string>> EditorBridge::lookUpName(std::string name) {
    auto self = shared_from_this();
    if (!isPlainCommandName(name)) co_return std::nullopt;
    // The login profile may add folders the application's own PATH lacks; the PATH still
    // answers when the shell cannot.
    auto viaShell = co_await shellResolve(name);
    if (viaShell) co_return viaShell;
    co_return searchPathFor(name);
}

Task<std::optional<std::string>> EditorBridge::shellResolve(std::string name) {
    auto self = shared_from_this();
    if (!isExecutableFile(environment_.loginShell)) co_return std::nullopt;
    ++shellLookups_;
    ProcessOptions options;
    options.argv = {environment_.loginShell, "-lc", "command -v " + name};
    options.timeout = environment_.shellTimeout;
    auto result = co_await process::run(std::move(options));
    if (!result || !result->success()) co_return std::nullopt;
    // Profiles may print greetings first; only a last line naming an executable file counts, so
    // an alias or a shell function is no answer.
    std::optional<std::string> lastLine;
    for (const auto& line : text::splitLines(result->out)) {
        std::string trimmed = text::trim(line);
        if (!trimmed.empty()) lastLine = trimmed;
    }
    if (lastLine && isExecutableFile(*lastLine)) co_return lastLine;
    co_return std::nullopt;
}

std::optional<std::string> EditorBridge::searchPathFor(const std::string& name) const {
    for (const auto& dir : splitPath(environment_.searchPath)) {
        std::string candidate = (fs::path(dir) / name).string();
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

gobj::Ptr<GDesktopAppInfo> EditorBridge::desktopEntry(const std::string& id) const {
    for (const auto& dir : environment_.dataDirs) {
        fs::path file = fs::path(dir) / "applications" / id;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        // GIO reads the entry as the desktop does: one that is not an application, or whose
        // program is not installed, is passed over as a missing one is.
        auto entry = gobj::adopt(g_desktop_app_info_new_from_filename(file.c_str()));
        if (!entry) continue;
        // The user's hidden copy removes the editor from the desktop, the later folders too.
        if (g_desktop_app_info_get_is_hidden(entry.get())) return {};
        return entry;
    }
    return {};
}

gobj::Ptr<GDesktopAppInfo> EditorBridge::launcherFor(const GUIEditor& editor,
                                                     const std::optional<std::string>& cli) const {
    // A program found for the editor is what the user's setup points at, so it goes first; the
    // desktop entry starts the editor where no program was found.
    if (cli) {
        // GIO starts programs through a helper, so a program that went away since it was found
        // would still count as started: it is looked at here, as GIO looks at an entry's.
        if (!isExecutableFile(*cli)) return {};
        GError* raw = nullptr;
        GAppInfo* info = g_app_info_create_from_commandline(
            execKeyFor(*cli).c_str(), editor.displayName.c_str(),
            G_APP_INFO_CREATE_SUPPORTS_STARTUP_NOTIFICATION, &raw);
        gobj::ErrorPtr error(raw);
        if (info == nullptr) return {};
        return gobj::adopt(G_DESKTOP_APP_INFO(info));
    }
    for (const auto& id : editor.desktopEntries) {
        if (auto entry = desktopEntry(id)) return entry;
    }
    return {};
}

bool EditorBridge::openGUI(const std::string& path, const GUIEditor& editor,
                           const std::optional<std::string>& cli) {
    auto launcher = launcherFor(editor, cli);
    if (!launcher) return false;
    auto file = gobj::adopt(g_file_new_for_path(path.c_str()));
    gobj::CharPtr uri(g_file_get_uri(file.get()));
    GList uris{uri.get(), nullptr, nullptr};
    auto context =
        environment_.launchContext ? environment_.launchContext() : gobj::Ptr<GAppLaunchContext>();
    GError* raw = nullptr;
    // The editor's output goes nowhere, as any program started without a terminal would.
    const gboolean started = g_desktop_app_info_launch_uris_as_manager_with_fds(
        launcher.get(), &uris, context.get(),
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, -1, -1, -1, &raw);
    gobj::ErrorPtr error(raw);
    if (error) g_message("Could not start %s: %s", editor.displayName.c_str(), error->message);
    return started;
}

bool EditorBridge::openAgentInTerminal(const std::string& agentPath, const std::string& folder) {
    for (const Terminal& terminal : terminals()) {
        auto program = searchPathFor(terminal.program);
        if (!program) continue;
        ProcessOptions options;
        options.argv = {*program,        terminal.execFlag, "/bin/sh", "-c",
                        kTerminalScript, "quorvane",        folder,    agentPath};
        options.workingDirectory = folder;
        // Agents installed with a version manager start through `env node` from their own folder.
        std::string agentDir = fs::path(agentPath).parent_path().string();
        options.setEnvironment.emplace_back("PATH", agentDir + ":" + environment_.searchPath);
        return process::spawnDetached(options).has_value();
    }
    return false;
}

std::string EditorBridge::writeBrief(
    const std::function<std::string(const std::string& briefPath)>& render,
    const std::optional<std::string>& repoPath) {
    if (repoPath && !repoPath->empty()) {
        // The clone's content comes from the repository: a link it commits at ".quorvane" or at
        // the brief itself must not steer the write, so where one stands the brief goes to the
        // private folder instead, and nothing is made where the link points.
        const fs::path inClone = fs::path(".quorvane") / "debug-brief.md";
        std::string file = (fs::path(*repoPath) / inClone).string();
        if (files::writeAtomicBeneath(*repoPath, inClone, render(file), 0600)) return file;
    }
    fs::path folder = environment_.privateTempFolder;
    (void)files::ensureDir(folder, 0700);
    std::string file = (folder / "debug-brief.md").string();
    (void)files::writeAtomicBeneath(folder, "debug-brief.md", render(file), 0600);
    return file;
}

std::string EditorBridge::writeBrief(const DebugBrief& brief,
                                     const std::optional<std::string>& repoPath) {
    return writeBrief([&brief](const std::string& path) { return brief.markdown(path); }, repoPath);
}

}  // namespace qv
