#pragma once

#include <gio/gio.h>

#include "Models/DebugBrief.h"
#include "Models/DetectedTools.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Task.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GDesktopAppInfo GDesktopAppInfo;

namespace qv {

// Hands a site to tools outside the application: desktop editors, command-line coding agents in a
// terminal, and the debug brief file those tools read. Every launch passes an argument vector;
// no shell ever sees a site name or path as code. Use on the main thread, through a shared_ptr:
// running look-ups keep the bridge alive.
class EditorBridge : public std::enable_shared_from_this<EditorBridge> {
public:
    using GUIEditor = qv::GUIEditor;
    using CLIAgent = qv::CLIAgent;
    using DetectedEditor = qv::DetectedEditor;
    using DetectedAgent = qv::DetectedAgent;

    // Where the bridge looks; tests point every field at a temporary folder.
    struct Environment {
        std::string home;
        // Colon-separated program folders, like PATH.
        std::string searchPath;
        // Folders holding an "applications" folder of desktop entries, in look-up order.
        std::vector<std::string> dataDirs;
        // The user's login shell, asked for programs the login profile puts on the path.
        std::string loginShell;
        // Per-user private folder for the brief when there is no clone.
        std::filesystem::path privateTempFolder;
        // A login shell that has not answered by then is stopped and counts as "not found".
        std::chrono::milliseconds shellTimeout{5000};
        // Makes the context each editor starts in (transfer full); none gives GIO's default.
        std::function<gobj::Ptr<GAppLaunchContext>()> launchContext;

        static Environment current();
    };

    // Terminals tried in order, each with the flag after which it takes a program and its
    // arguments.
    struct Terminal {
        std::string program;
        std::string execFlag;
    };

    explicit EditorBridge(Environment environment);

    // The process-wide bridge; its look-up cache lives as long as the process.
    static std::shared_ptr<EditorBridge> shared();

    const std::vector<GUIEditor>& guiEditors() const { return guiEditors_; }
    static const std::vector<CLIAgent>& cliAgents();
    static const std::vector<Terminal>& terminals();

    // Installed editors in table order, each with its command-line program when one was found.
    Task<std::vector<DetectedEditor>> detectedGUIEditors();
    // Agents whose program was found, in table order.
    Task<std::vector<DetectedAgent>> detectedCLIAgents();

    // The first candidate that is an executable file, else the first name found. A name's answer,
    // found or not, is remembered for the life of the bridge.
    Task<std::optional<std::string>> resolveCLI(std::vector<std::string> candidates,
                                                std::vector<std::string> names);

    // Opens a folder or file in the editor, started by `launcherFor` in a new launch context.
    // False when there is nothing to start it with or it did not start.
    bool openGUI(const std::string& path, const GUIEditor& editor,
                 const std::optional<std::string>& cli);

    // What starts the editor: its program (with the path as its one argument) when one was
    // found, else its installed desktop entry. Null when the program is gone or there is neither.
    gobj::Ptr<GDesktopAppInfo> launcherFor(const GUIEditor& editor,
                                           const std::optional<std::string>& cli) const;

    // Opens the first available terminal running the agent inside `folder`; a shell stays open
    // after the agent ends. False when no terminal is installed or it did not start.
    bool openAgentInTerminal(const std::string& agentPath, const std::string& folder);

    // Writes the brief to ".quorvane/debug-brief.md" in the clone, or to the private temporary
    // folder without one, and returns the file's path (also when writing failed). No link in the
    // clone is followed: where the repository put one on the way, the brief goes to the private
    // folder. `render` gets the file's own path and returns the markdown.
    std::string writeBrief(const std::function<std::string(const std::string& briefPath)>& render,
                           const std::optional<std::string>& repoPath);
    // The same for a captured brief, whose markdown names the file it lies in.
    std::string writeBrief(const DebugBrief& brief, const std::optional<std::string>& repoPath);

    // How many times the login shell was started; lets callers see that the cache holds.
    int shellLookups() const { return shellLookups_; }

private:
    Task<std::optional<std::string>> lookUpName(std::string name);
    Task<std::optional<std::string>> shellResolve(std::string name);
    std::optional<std::string> searchPathFor(const std::string& name) const;
    gobj::Ptr<GDesktopAppInfo> desktopEntry(const std::string& id) const;

    Environment environment_;
    std::vector<GUIEditor> guiEditors_;
    std::map<std::string, std::optional<std::string>> cliCache_;
    int shellLookups_ = 0;
};

}  // namespace qv
