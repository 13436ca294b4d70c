/*
 * Converts run states to text and back, and tells which of them count as busy. Reading searches
 * kAllStates through rawValue(), so both directions share one spelling.
 */
#include "Models/AgentState.h"

#include <array>

namespace qv {

namespace {

// Must list every state: one left out could be written by rawValue() but not read back.
constexpr std::array kAllStates{
    AgentState::Idle,        AgentState::Thinking,         AgentState::Streaming,
    AgentState::RunningTool, AgentState::AwaitingApproval, AgentState::Committing,
    AgentState::Done,        AgentState::Failed,
};

}  // namespace

std::string_view rawValue(AgentState state) {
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
    // Reached just for a value outside the enumerators, such as one cast from an integer.
    return "idle";
}

std::optional<AgentState> agentStateFromRawValue(std::string_view text) {
    // The match is exact, so "runningTool" is found and "RunningTool" gives nothing.
    for (AgentState state : kAllStates) {
        if (rawValue(state) == text) {
            return state;
        }
    }
    return std::nullopt;
}

bool isBusy(AgentState state) {
    // Has no default case, which lets the compiler warn when a new state is left unclassified.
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
