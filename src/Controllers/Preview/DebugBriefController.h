#pragma once

#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/AgentTarget.h"
#include "Models/DebugBrief.h"
#include "Models/DetectedTools.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Task.h"

namespace qv {

class AgentEngine;
class BrowserController;
class EditorBridge;
class LocalWorkspaceStore;
class SettingsStore;

// One diagnosis of the active site's live page and its hand-offs: captures once, writes the
// brief file, finds the editors and command-line agents, and carries out the footer's actions.
// Main thread only. Made with create(); a capture that is still waiting for the page keeps the
// controller alive, and finishes (the file write included) even when its sheet has closed.
class DebugBriefController : public std::enable_shared_from_this<DebugBriefController> {
public:
    enum class Property { Captured, Status, ConfirmTerminal };

    struct Dependencies {
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<BrowserController> browser;
        std::shared_ptr<AgentEngine> engine;
        // Finds and launches the outside tools and writes the brief file.
        std::shared_ptr<EditorBridge> editors;
        // Where the site clones live.
        std::shared_ptr<LocalWorkspaceStore> workspaces;
        // The application's version text; "dev" when empty.
        std::string appVersion;
        std::function<Date()> clock;
        // Puts a text on the clipboard.
        std::function<void(const std::string&)> copyText;
    };

    // A terminal launch waiting for the user's go-ahead.
    struct TerminalRequest {
        std::string agentName;
        std::string command;
        std::string cli;
        bool operator==(const TerminalRequest&) const = default;
    };

    // The application's own objects (`settings`, `browser`, `engine` still have to be given).
    static Dependencies standardDependencies();
    static std::shared_ptr<DebugBriefController> create(Dependencies dependencies);

    sigc::signal<void(Property)>& signalChanged() { return changed_; }

    // Starts the capture the first time; later calls do nothing.
    void capture();
    bool isCaptured() const { return brief_.has_value(); }

    const std::optional<DebugBrief>& brief() const { return brief_; }
    const std::optional<std::string>& briefPath() const { return briefPath_; }
    const std::optional<std::string>& repoPath() const { return repoPath_; }
    const std::vector<DetectedEditor>& guiEditors() const { return guiEditors_; }
    const std::vector<DetectedAgent>& cliAgents() const { return cliAgents_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<TerminalRequest>& confirmTerminal() const { return confirmTerminal_; }

    // Hand-offs by list position; a position that does not exist, or a brief not yet captured,
    // does nothing.
    void openInEditor(std::size_t index);
    // Puts the agent's prompt on the clipboard and asks for confirmation.
    void askTerminal(std::size_t index);
    void launchTerminal();
    void cancelTerminal();
    void copyPrompt(AgentTarget target);
    // The prompt for the application's own agent; none before capture.
    std::optional<std::string> inAppPrompt() const;

private:
    explicit DebugBriefController(Dependencies dependencies);
    static Task<void> run(std::shared_ptr<DebugBriefController> self);
    void setStatus(std::string text);

    Dependencies deps_;
    bool started_ = false;
    std::optional<DebugBrief> brief_;
    std::optional<std::string> briefPath_;
    std::optional<std::string> repoPath_;
    std::vector<DetectedEditor> guiEditors_;
    std::vector<DetectedAgent> cliAgents_;
    std::optional<std::string> status_;
    std::optional<TerminalRequest> confirmTerminal_;
    sigc::signal<void(Property)> changed_;
};

}  // namespace qv
