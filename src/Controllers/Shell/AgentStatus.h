#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Models/AgentState.h"

namespace qv {

// The top bar's six-value summary of what the agent is doing.
enum class AgentStatusPresentation { Ready, Thinking, Working, Waiting, Reviewing, Failed };

std::string_view rawValue(AgentStatusPresentation status);
std::optional<AgentStatusPresentation> agentStatusFromRawValue(std::string_view text);
// "Ready", "Thinking", ...
std::string_view label(AgentStatusPresentation status);
// Only thinking and working pulse.
bool animates(AgentStatusPresentation status);
// The style class of the status colour: success, accent, warning or danger.
std::string_view colorClass(AgentStatusPresentation status);

// From the engine's state and the number of staged changes.
AgentStatusPresentation presentAgentStatus(AgentState state, size_t pendingChanges);

// "Review 1 staged change" / "Review N staged changes".
std::string reviewTitle(size_t pendingChanges);

}  // namespace qv
