#pragma once

#include <optional>
#include <string_view>

namespace qv {

// The run state of the agent engine; the raw values equal the case names.
enum class AgentState {
    Idle,
    Thinking,
    Streaming,
    RunningTool,
    AwaitingApproval,
    Committing,
    Done,
    Failed,
};

std::string_view rawValue(AgentState state);
std::optional<AgentState> agentStateFromRawValue(std::string_view text);

// Thinking, streaming, running a tool and committing. Only a busy run can be stopped or finalized;
// waiting for approval is not busy.
bool isBusy(AgentState state);

}  // namespace qv
