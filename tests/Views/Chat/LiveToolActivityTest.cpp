/*
 * Checks how the card sorts tool events into groups and what a group's row keeps when a new list
 * replaces the old one. The first test changes one card step by step, so each expectation builds
 * on the list set before it.
 */
#include "Views/Chat/LiveToolActivity.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

ToolEvent event(std::string name, ToolEvent::Status status) {
    ToolEvent e;
    e.name = std::move(name);
    e.summary = "Summary of " + e.name;
    e.status = status;
    return e;
}

TEST(LiveToolActivity, RowsKeepTheirStateAcrossUpdates) {
    using S = ToolEvent::Status;
    ToolEvent write = event("write_file", S::Running);
    ToolEvent read = event("read_file", S::Success);
    LiveToolActivity card({write, read});
    // The write came first in the list, yet "read" stands before "edit": the card orders the
    // groups itself, not by arrival.
    EXPECT_EQ(card.groupIDs(), (std::vector<std::string>{"read", "edit"}));
    EXPECT_TRUE(card.showsProgress());
    EXPECT_EQ(card.groupSummary("read"), "1 operation");

    Gtk::Expander* reading = card.groupRow("read");
    ASSERT_NE(reading, nullptr);
    EXPECT_FALSE(reading->get_expanded());
    reading->set_expanded(true);

    write.status = S::Success;
    ToolEvent list = event("list_files", S::Failure);
    card.setEvents({write, read, event("read_file", S::Failure), list});
    EXPECT_EQ(card.groupIDs(), (std::vector<std::string>{"explore", "read", "edit"}));
    // The same widget is reused although "explore" was put in front of it, which is why the row
    // opened above is still open.
    EXPECT_EQ(card.groupRow("read"), reading);
    EXPECT_TRUE(reading->get_expanded());
    // Two read_file events, one Success and one Failure, give 2 operations with 1 failed; the
    // failed list_files counts under "explore".
    EXPECT_EQ(card.groupSummary("read"), "2 operations \u00B7 1 failed");
    EXPECT_FALSE(card.showsProgress());

    // A category that goes away comes back collapsed.
    card.setEvents({write});
    EXPECT_EQ(card.groupRow("read"), nullptr);
    card.setEvents({write, read});
    ASSERT_NE(card.groupRow("read"), nullptr);
    EXPECT_FALSE(card.groupRow("read")->get_expanded());
}

TEST(LiveToolActivity, EmptyListShowsTheHeaderAlone) {
    LiveToolActivity card({});
    EXPECT_TRUE(card.groupIDs().empty());
    EXPECT_FALSE(card.showsProgress());
}

}  // namespace
}  // namespace qv
