/*
 * Takes the eight listed states through rawValue and back, and checks which of them count as busy.
 */
#include "Engine/AgentState.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AgentState, RawValuesRoundTripAndOnlyFourAreBusy) {
    const std::pair<AgentState, bool> all[] = {
        {AgentState::Idle, false},
        {AgentState::Thinking, true},
        {AgentState::Streaming, true},
        {AgentState::RunningTool, true},
        {AgentState::AwaitingApproval, false},
        {AgentState::Committing, true},
        {AgentState::Done, false},
        {AgentState::Failed, false},
    };
    for (const auto& [state, busy] : all) {
        EXPECT_EQ(agentStateFromRawValue(rawValue(state)), state);
        EXPECT_EQ(isBusy(state), busy) << rawValue(state);
    }
    // Pins one spelling, since a round trip passes with any consistent one.
    EXPECT_EQ(rawValue(AgentState::RunningTool), "runningTool");
    // Parsing is exact, so another case or an underscore gives nothing.
    EXPECT_EQ(agentStateFromRawValue("running_tool"), std::nullopt);
    EXPECT_EQ(agentStateFromRawValue("Idle"), std::nullopt);
}

}  // namespace
}  // namespace qv
