/*
 * Checks how tool events are sorted into titled groups and how a group sums up its events.
 * category() maps an event's name to a group id, group() collects events under those ids in a
 * fixed order, and a group's summary, tint and running flag come from the statuses inside it.
 * statusIcon() and statusTint() deal with a single event instead.
 */
#include "Controllers/Chat/ToolActivityGroup.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Tests that care only about the name leave the status at Success.
ToolEvent event(std::string name, ToolEvent::Status status = ToolEvent::Status::Success) {
    ToolEvent e;
    e.name = std::move(name);
    e.summary = "did " + e.name;
    e.status = status;
    return e;
}

TEST(ToolActivityGroup, CategoryByFirstMatchingKeyword) {
    struct Case {
        const char* name;
        const char* category;
    };
    // Keywords match anywhere in the name, in any letter case and in a fixed order. thread_dump is
    // read because it contains "read"; rewrite_readme contains both "write" and "read", and read
    // is tried first. browser_read goes to read rather than inspect for the same reason. A name
    // without a keyword, the empty one included, falls to review.
    const Case cases[] = {
        {"list_files", "explore"},
        {"search_files", "explore"},
        {"read_file", "read"},
        {"Read_File", "read"},
        {"READ_FILE", "read"},
        {"thread_dump", "read"},
        {"rewrite_readme", "read"},
        {"browser_read", "read"},
        {"browser_look", "inspect"},
        {"browser_screenshot", "inspect"},
        {"browser_navigate", "inspect"},
        {"inspect_dom", "inspect"},
        {"write_file", "edit"},
        {"edit_file", "edit"},
        {"apply_patch", "edit"},
        {"run_tests", "check"},
        {"build_site", "check"},
        {"deploy_site", "review"},
        {"", "review"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToolActivityGroup::category(event(c.name)), c.category);
    }
}

TEST(ToolActivityGroup, GroupsInFixedOrderKeepingArrivalOrderInside) {
    EXPECT_TRUE(ToolActivityGroup::group({}).empty());
    const ToolEvent write = event("write_file");
    const ToolEvent read1 = event("read_file");
    const ToolEvent list = event("list_files");
    const ToolEvent read2 = event("read_file");
    // The write arrives first but its group comes last, as the groups have fixed places.
    // Categories without events yield no group, hence 3.
    const auto groups = ToolActivityGroup::group({write, read1, list, read2});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, "explore");
    EXPECT_EQ(groups[0].title, "Exploring project");
    EXPECT_EQ(groups[0].icon, "folder");
    EXPECT_EQ(groups[1].id, "read");
    EXPECT_EQ(groups[1].title, "Reading files");
    EXPECT_EQ(groups[1].events, (std::vector<ToolEvent>{read1, read2}));
    EXPECT_EQ(groups[2].id, "edit");
    EXPECT_EQ(groups[2].title, "Editing files");
    EXPECT_EQ(groups[2].icon, "pencil.line");
}

TEST(ToolActivityGroup, SummaryAndTint) {
    using S = ToolEvent::Status;
    struct Case {
        const char* name;
        std::vector<S> statuses;
        const char* summary;
        ThemeToken tint;
        bool running;
    };
    // A failure decides the tint even while another event runs, and running comes before success.
    // The failed part appears only when there is a failure, and a single operation is written in
    // the singular.
    const Case cases[] = {
        {"one success", {S::Success}, "1 operation", Theme::success, false},
        {"three, one failed",
         {S::Success, S::Failure, S::Success},
         "3 operations \u00B7 1 failed",
         Theme::danger,
         false},
        {"running and failed",
         {S::Running, S::Failure},
         "2 operations \u00B7 1 failed",
         Theme::danger,
         true},
        {"running", {S::Running, S::Success}, "2 operations", Theme::warning, true},
        {"twelve", std::vector<S>(12, S::Success), "12 operations", Theme::success, false},
        {"failures all",
         {S::Failure, S::Failure},
         "2 operations \u00B7 2 failed",
         Theme::danger,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ToolEvent> events;
        // One shared name puts the events of a row in one group.
        for (S status : c.statuses) events.push_back(event("read_file", status));
        const auto groups = ToolActivityGroup::group(events);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].summary(), c.summary);
        EXPECT_EQ(groups[0].tint(), c.tint);
        EXPECT_EQ(groups[0].hasRunning(), c.running);
    }
}

TEST(ToolActivityGroup, StatusIconTestsTheExactName) {
    using S = ToolEvent::Status;
    // Here the name must match exactly: edit_file and Write_File get the magnifier, although
    // category() files edit_file under edit just like write_file. Once write_file has finished,
    // its status picks the icon.
    EXPECT_EQ(ToolActivityGroup::statusIcon(event("write_file", S::Running)), "pencil.line");
    EXPECT_EQ(ToolActivityGroup::statusIcon(event("edit_file", S::Running)),
              "doc.text.magnifyingglass");
    EXPECT_EQ(ToolActivityGroup::statusIcon(event("Write_File", S::Running)),
              "doc.text.magnifyingglass");
    EXPECT_EQ(ToolActivityGroup::statusIcon(event("write_file", S::Success)),
              "checkmark.circle.fill");
    EXPECT_EQ(ToolActivityGroup::statusIcon(event("write_file", S::Failure)), "xmark.circle.fill");
    EXPECT_EQ(ToolActivityGroup::statusTint(S::Running), Theme::warning);
    EXPECT_EQ(ToolActivityGroup::statusTint(S::Success), Theme::success);
    EXPECT_EQ(ToolActivityGroup::statusTint(S::Failure), Theme::danger);
}

}  // namespace
}  // namespace qv
