/*
 * Pins how the top bar's width picks its density, and how height and wordmark follow from that. It
 * also checks the conversion from raw integers, which refuses values outside the enum, and that
 * metrics compare by width.
 */
#include "DesignSystem/TopBarMetrics.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

using Density = TopBarMetrics::Density;

TEST(TopBarMetrics, WidthClassesHeightAndWordmark) {
    struct Case {
        double width;
        Density density;
        double height;
        bool wordmark;
    };
    // Lower bounds are inclusive: 1440 is Spacious and 1439.5 already Standard, with the other
    // steps at 1200, 1024 and 800. Only Spacious shows the wordmark and only Minimal is 58 high.
    // Zero, negative and NaN widths land in Minimal, so a bar without a usable width still has a
    // height.
    const Case kCases[] = {
        {2560, Density::Spacious, 68, true},
        {1440, Density::Spacious, 68, true},
        {1439.5, Density::Standard, 68, false},
        {1200, Density::Standard, 68, false},
        {1199.99, Density::Reduced, 68, false},
        {1024, Density::Reduced, 68, false},
        {1023, Density::Tight, 68, false},
        {800, Density::Tight, 68, false},
        {799.9, Density::Minimal, 58, false},
        {0, Density::Minimal, 58, false},
        {-10, Density::Minimal, 58, false},
        {std::numeric_limits<double>::quiet_NaN(), Density::Minimal, 58, false},
        {std::numeric_limits<double>::infinity(), Density::Spacious, 68, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        TopBarMetrics metrics{c.width};
        EXPECT_EQ(metrics.density(), c.density);
        EXPECT_EQ(metrics.height(), c.height);
        EXPECT_EQ(metrics.showsWordmark(), c.wordmark);
    }
}

// Densities sort from roomy to narrow, so a larger value means less space. The raw values 0 to 4
// have to survive the round trip, and the neighbours on either side give no density.
TEST(TopBarMetrics, DensityOrderAndRawValues) {
    EXPECT_LT(Density::Spacious, Density::Standard);
    EXPECT_LT(Density::Standard, Density::Reduced);
    EXPECT_LT(Density::Reduced, Density::Tight);
    EXPECT_LT(Density::Tight, Density::Minimal);
    for (int raw = 0; raw <= 4; ++raw) {
        ASSERT_TRUE(TopBarMetrics::densityFromRaw(raw).has_value());
        EXPECT_EQ(static_cast<int>(*TopBarMetrics::densityFromRaw(raw)), raw);
    }
    EXPECT_FALSE(TopBarMetrics::densityFromRaw(-1).has_value());
    EXPECT_FALSE(TopBarMetrics::densityFromRaw(5).has_value());
}

TEST(TopBarMetrics, ComparedByWidth) {
    EXPECT_EQ(TopBarMetrics{1200}, TopBarMetrics{1200});
    EXPECT_NE(TopBarMetrics{1200}, TopBarMetrics{1201});
}

}  // namespace
}  // namespace qv
