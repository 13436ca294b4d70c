#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DesignSystem/Theme.h"
#include "Models/AgentTarget.h"
#include "Models/DebugBrief.h"

namespace qv {

// How the debug-brief sheet reads a captured brief, and the texts of its hand-offs.
namespace debug_brief {

// A section lists at most this many rows; its count still gives them all.
inline constexpr std::size_t kSectionRows = 12;

struct Section {
    std::string title;
    std::string symbol;
    ThemeToken tint = Theme::accent;
    std::vector<std::string> rows;  // the first kSectionRows only
    std::size_t count = 0;
    std::string emptyText;
};

// Console errors, failed requests, audit findings that are not info, prompt-injection flags.
std::array<Section, 4> sections(const DebugBrief& brief);

// The context card's rows, label and value, each only when it applies.
std::vector<std::pair<std::string, std::string>> contextRows(
    const DebugBrief& brief, const std::optional<std::string>& repoPath);

// The ring's figure; 0 before capture.
int score(const std::optional<DebugBrief>& brief);
// Danger before capture, then success from 80, warning from 50, danger below.
ThemeToken scoreTint(const std::optional<DebugBrief>& brief);
// A brief exists and nothing in it needs fixing.
bool allClear(const std::optional<DebugBrief>& brief);

// Where the copy menu can send a prompt, in its order.
inline constexpr std::array<AgentTarget, 6> kCopyTargets{
    AgentTarget::Codex,  AgentTarget::Claude, AgentTarget::Opencode,
    AgentTarget::Cursor, AgentTarget::Vscode, AgentTarget::Clipboard};
std::string_view targetLabel(AgentTarget target);
// The target an agent's id names, else the clipboard.
AgentTarget targetForAgent(std::string_view agentID);

// What the confirmation shows the terminal will run: the agent alone, or "cd" into the clone
// (single-quoted, each quote in it written '\'') followed by " && " and the agent.
std::string terminalCommand(std::string_view cli, const std::optional<std::string>& repoPath);
std::string terminalAlertMessage(std::string_view command);

}  // namespace debug_brief

}  // namespace qv
