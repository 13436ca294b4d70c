/*
 * Checks the static helpers that turn pending changes, tool events and the agent state into what
 * the rail shows. The tests build plain values, pass them in and compare the returned lists and
 * texts, with no rail object to set up.
 */
#include "Controllers/Chat/ExecutionRail.h"

#include <gtest/gtest.h>

namespace qv {
namespace execution_rail_test {

PendingChange staged(std::string path) {
    PendingChange c;
    c.path = std::move(path);
    return c;
}

TEST(ExecutionRail, FilesTouchedOncePerExactPath) {
    const PendingChange first = staged("index.html");
    const PendingChange again = staged("index.html");
    const PendingChange upper = staged("Index.html");
    // The repeated path is not next to its twin, so comparing neighbours alone would return three.
    // index.html and Index.html count as two files.
    const auto files = ExecutionRail::touchedFiles({first, upper, again});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].id, first.id);
    EXPECT_EQ(files[1].id, upper.id);
    EXPECT_TRUE(ExecutionRail::touchedFiles({}).empty());
}

TEST(ExecutionRail, EventsSplitByStatusInReportingOrder) {
    std::vector<ToolEvent> events(4);
    events[0].status = ToolEvent::Status::Success;
    events[1].status = ToolEvent::Status::Running;
    events[2].status = ToolEvent::Status::Failure;
    events[3].status = ToolEvent::Status::Success;
    EXPECT_EQ(ExecutionRail::running(events), std::vector<ToolEvent>{events[1]});
    // A failed event counts as finished, and positions 0, 2 and 3 keep their order.
    EXPECT_EQ(ExecutionRail::finished(events),
              (std::vector<ToolEvent>{events[0], events[2], events[3]}));
}

TEST(ExecutionRail, TrailingIndicatorAndTexts) {
    using T = ExecutionRail::Trailing;
    // Both changes name one path, and staged changes win over the busy Committing state.
    const std::vector<PendingChange> some = {staged("a"), staged("a")};
    EXPECT_EQ(ExecutionRail::trailing(some, AgentState::Committing), T::Badge);
    EXPECT_EQ(ExecutionRail::trailing({}, AgentState::Thinking), T::Progress);
    for (AgentState idle :
         {AgentState::Idle, AgentState::AwaitingApproval, AgentState::Done, AgentState::Failed}) {
        EXPECT_EQ(ExecutionRail::trailing({}, idle), T::None);
    }
    EXPECT_EQ(ExecutionRail::badgeLabel(3), "3 changes awaiting approval");
    EXPECT_EQ(ExecutionRail::readyText(1), "1 change ready to review");
    EXPECT_EQ(ExecutionRail::readyText(2), "2 changes ready to review");
}

}  // namespace execution_rail_test
}  // namespace qv
