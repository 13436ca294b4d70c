#pragma once

#include <optional>
#include <string_view>

namespace qv {

// The engine's run state. Raw values are the case names; they are stored and sent as text.
enum class AgentState {
    Idle,
    Thinking,
    Streaming,
    RunningTool,
    AwaitingApproval,
    Committing,
    Done,
    Failed
};

constexpr std::string_view rawValue(AgentState state) {
    switch (state) {
        case AgentState::Idle:
            return "idle";
        case AgentState::Thinking:
            return "thinking";
        case AgentState::Streaming:
            return "streaming";
        case AgentState::RunningTool:
            return "runningTool";
        case AgentState::AwaitingApproval:
            return "awaitingApproval";
        case AgentState::Committing:
            return "committing";
        case AgentState::Done:
            return "done";
        case AgentState::Failed:
            return "failed";
    }
    return "idle";
}

constexpr std::optional<AgentState> agentStateFromRawValue(std::string_view text) {
    for (auto state : {AgentState::Idle, AgentState::Thinking, AgentState::Streaming,
                       AgentState::RunningTool, AgentState::AwaitingApproval,
                       AgentState::Committing, AgentState::Done, AgentState::Failed}) {
        if (rawValue(state) == text) return state;
    }
    return std::nullopt;
}

// Waiting for approval is deliberately not busy: nothing is running that a stop could cancel.
constexpr bool isBusy(AgentState state) {
    switch (state) {
        case AgentState::Thinking:
        case AgentState::Streaming:
        case AgentState::RunningTool:
        case AgentState::Committing:
            return true;
        case AgentState::Idle:
        case AgentState::AwaitingApproval:
        case AgentState::Done:
        case AgentState::Failed:
            return false;
    }
    return false;
}

}  // namespace qv
