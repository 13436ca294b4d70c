#include "Models/AgentState.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AgentState, RawValuesRoundTripAndBusyStates) {
    struct Case {
        AgentState state;
        const char* raw;
        bool busy;
    };
    const Case cases[] = {
        {AgentState::Idle, "idle", false},
        {AgentState::Thinking, "thinking", true},
        {AgentState::Streaming, "streaming", true},
        {AgentState::RunningTool, "runningTool", true},
        {AgentState::AwaitingApproval, "awaitingApproval", false},
        {AgentState::Committing, "committing", true},
        {AgentState::Done, "done", false},
        {AgentState::Failed, "failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.state), c.raw);
        EXPECT_EQ(agentStateFromRawValue(c.raw), c.state);
        EXPECT_EQ(isBusy(c.state), c.busy);
    }
    EXPECT_EQ(agentStateFromRawValue("Idle"), std::nullopt);
    EXPECT_EQ(agentStateFromRawValue("running_tool"), std::nullopt);
}

}  // namespace
}  // namespace qv
