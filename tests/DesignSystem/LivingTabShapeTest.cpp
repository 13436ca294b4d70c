/*
 * Compares the outlines of the tab and the spark, and the layout numbers of the mark, with values
 * worked out by hand. Path elements are read by index, so their order and starting point are fixed
 * here as well as their coordinates. y grows downwards: the raised part of the tab's top edge is
 * at y = 0 and its bottom at the full height.
 */
#include "DesignSystem/LivingTabShape.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Kind = DrawingPath::Element::Kind;

TEST(LivingTabShape, OutlineFollowsTheTabWithAStep) {
    const auto e = LivingTabShape{}.path({0, 0, 100, 50}).elements();
    // The outline starts on the bottom edge by the left corner, then runs up the left side, over
    // the top and down the right. The count is asserted because the indexing below relies on it.
    ASSERT_EQ(e.size(), 11u);
    const double r = 9;  // 0.18 x the shorter side
    EXPECT_EQ(e[0].kind, Kind::Move);
    EXPECT_EQ(e[0].to, (Point{r, 50}));
    EXPECT_EQ(e[1].to, (Point{0, 50 - r}));
    EXPECT_EQ(e[2].to, (Point{0, r}));
    EXPECT_EQ(e[3].to, (Point{r, 0}));
    EXPECT_EQ(e[4].to, (Point{45, 0}));  // raised top edge ends at midX - 0.05 w
    EXPECT_EQ(e[5].to, (Point{60, 9}));  // step down to 0.18 h at midX + 0.1 w
    EXPECT_EQ(e[6].to, (Point{100 - r, 9}));
    EXPECT_EQ(e[7].to, (Point{100, 9 + r}));  // the top-right corner is lowered
    EXPECT_EQ(e[8].to, (Point{100, 50 - r}));
    EXPECT_EQ(e[9].to, (Point{100 - r, 50}));
    EXPECT_EQ(e[10].kind, Kind::Close);
    // Corners are quadratics raised to cubics: the first control lies 2/3 towards the corner.
    EXPECT_EQ(e[1].kind, Kind::Cubic);
    EXPECT_NEAR(e[1].c1.x, r / 3, 1e-12);
    EXPECT_NEAR(e[1].c1.y, 50, 1e-12);
}

TEST(LivingTabShape, InsetAccumulates) {
    // The insets add up to 3 on each side, so a 20 x 20 square becomes 14 x 14 at (3, 3).
    const auto shape = LivingTabShape{}.inset(1).inset(2);
    EXPECT_EQ(shape.insetAmount, 3);
    EXPECT_EQ(shape.path({0, 0, 20, 20}).elements(),
              LivingTabShape{}.path({3, 3, 14, 14}).elements());
}

TEST(CommandSpark, PointsTouchTheEdgeMiddles) {
    const auto e = CommandSpark{}.path({0, 0, 40, 20}).elements();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].to, (Point{20, 0}));
    EXPECT_EQ(e[1].to, (Point{40, 10}));
    EXPECT_EQ(e[2].to, (Point{20, 20}));
    EXPECT_EQ(e[3].to, (Point{0, 10}));
    EXPECT_EQ(e[4].to, (Point{20, 0}));
    // Both controls lie on the centre lines of the rectangle, which bends the side inwards and
    // makes the tips sharp.
    EXPECT_EQ(e[1].c1, (Point{20, 4.5}));  // 0.225 x H
    EXPECT_EQ(e[1].c2, (Point{31, 10}));   // 0.775 x W
    EXPECT_NE(e.back().kind, Kind::Close) << "filling closes it";
}

TEST(LivingTabMarkLayout, LineWidthHasAFloor) {
    // The width is 0.075 of the size: 28 gives 2.1 and 58 gives 4.35. For 16 that would be 1.2, so
    // the floor of 1.4 applies.
    EXPECT_DOUBLE_EQ(LivingTabMarkLayout::lineWidth(16), 1.4);
    EXPECT_DOUBLE_EQ(LivingTabMarkLayout::lineWidth(28), 2.1);
    EXPECT_DOUBLE_EQ(LivingTabMarkLayout::lineWidth(58), 4.35);
}

TEST(LivingTabMarkLayout, SparkIsHiddenOnlyBeforeAnAnimatedReveal) {
    using S = LivingTabMarkLayout::Spark;
    auto eq = [](S a, S b) { return a.scale == b.scale && a.opacity == b.opacity; };
    EXPECT_TRUE(eq(LivingTabMarkLayout::spark(false, true, false), S{0.35, 0}));
    EXPECT_TRUE(eq(LivingTabMarkLayout::spark(false, true, true), S{1, 1}));    // reduce motion
    EXPECT_TRUE(eq(LivingTabMarkLayout::spark(false, false, false), S{1, 1}));  // still mark
    EXPECT_TRUE(eq(LivingTabMarkLayout::spark(true, true, false), S{1, 1}));
    const Point offset = LivingTabMarkLayout::sparkOffset(100);
    const Rect frame = LivingTabMarkLayout::sparkFrame(100);
    // The offset is relative to the frame's centre, so their sum is where the spark is drawn.
    EXPECT_NEAR(frame.midX() + offset.x, 70, 1e-9);
    EXPECT_NEAR(frame.midY() + offset.y, 34, 1e-9);
    EXPECT_NEAR(frame.width, 34, 1e-9);
}

}  // namespace
}  // namespace qv
