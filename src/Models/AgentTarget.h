#pragma once

#include <optional>
#include <string_view>

namespace qv {

// Who receives a debug brief hand-off prompt. The raw value is the case name.
enum class AgentTarget { InApp, Codex, Claude, Cursor, Opencode, Vscode, Clipboard };

inline constexpr AgentTarget kAllAgentTargets[] = {
    AgentTarget::InApp,    AgentTarget::Codex,  AgentTarget::Claude,   AgentTarget::Cursor,
    AgentTarget::Opencode, AgentTarget::Vscode, AgentTarget::Clipboard};

std::string_view rawValue(AgentTarget target);
// Exactly the seven raw values, case-sensitive.
std::optional<AgentTarget> agentTargetFromRaw(std::string_view raw);

}  // namespace qv
