/*
 * Checks the layout numbers of the chat pane with tables of cases, looping over each with a trace
 * that names the failing row. The bubble table builds ChatPaneMetrics first, so its results also
 * depend on how a bad pane width is cleaned up.
 */
#include "Controllers/Chat/ChatMetrics.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChatMetrics, WidthPaddingAndRailWidth) {
    struct Case {
        double pane;
        double width;
        double padding;
        double rail;
    };
    // Negative and NaN panes count as width 0. Padding is 2.4% of the pane held between 20 and 36,
    // so 833 (19.992) gives 20; the rail is 23% held between 300 and 340, so 1304.35 gives
    // 300.0005.
    const Case cases[] = {
        {-10, 0, 20, 300},
        {kNaN, 0, 20, 300},
        {0, 0, 20, 300},
        {833, 833, 20, 300},
        {1000, 1000, 24, 300},
        {1180, 1180, 28.32, 300},
        {1304.35, 1304.35, 31.3044, 300.0005},
        {1478.3, 1478.3, 35.4792, 340},
        {1500, 1500, 36, 340},
        {2000, 2000, 36, 340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        EXPECT_DOUBLE_EQ(ChatPaneMetrics::fromPaneWidth(c.pane).width, c.width);
        EXPECT_NEAR(ChatMetrics::sidePadding(c.pane), c.padding, 1e-9);
        EXPECT_NEAR(ChatMetrics::railWidth(c.pane), c.rail, 1e-9);
    }
}

TEST(ChatMetrics, RailNeedsWidthAndSomethingToShow) {
    struct Case {
        const char* name;
        double pane;
        bool events;
        bool changes;
        bool shown;
    };
    // 1180 itself is wide enough, and either events or changes will do.
    const Case cases[] = {
        {"just below the breakpoint", 1179.5, true, false, false},
        {"at the breakpoint with events", 1180, true, false, true},
        {"only staged changes", 1180, false, true, true},
        {"nothing to show", 2000, false, false, false},
        {"not a number", kNaN, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChatMetrics::showsRail(c.pane, c.events, c.changes), c.shown);
    }
}

TEST(ChatMetrics, UserBubbleWidth) {
    struct Case {
        std::optional<double> pane;
        double width;
    };
    // 72% of the pane less both paddings, capped at 820: (1000 - 48) * 0.72 = 685.44. If no room
    // is left, as at 40 - 2 * 20 = 0, 820 replaces it and gives 590.4.
    const Case cases[] = {
        {1000, 685.44}, {500, 331.2},  {2000, 820},         {30, 590.4},
        {40, 590.4},    {kNaN, 590.4}, {std::nullopt, 820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane ? *c.pane : -1);
        std::optional<ChatPaneMetrics> metrics;
        if (c.pane) metrics = ChatPaneMetrics::fromPaneWidth(*c.pane);
        EXPECT_NEAR(ChatMetrics::userMaxWidth(metrics), c.width, 1e-9);
    }
}

}  // namespace
}  // namespace qv
