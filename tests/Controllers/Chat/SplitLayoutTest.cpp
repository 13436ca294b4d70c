/*
 * Checks how a width is divided between chat and preview, and how a dragged or keyed chat width is
 * kept in bounds. layout() picks the mode and both widths from the available width, the preview
 * flag and a stored chat width. clampChat() limits a wanted width in the same way, and valueText()
 * turns a width into text.
 */
#include "Controllers/Chat/SplitLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SplitLayout, ChoosesModeAndWidths) {
    struct Case {
        const char* name;
        double available;
        bool showsPreview;
        double stored;
        SplitLayout expected;
    };
    // The two split widths add up to 8 less than the available width. At 1000 the automatic chat
    // share is 380, which leaves 612; at 936 the same 38 percent would be about 356, so the
    // minimum of 360 applies. At 1200 the chat may take at most 1200 - 8 - 520 = 672.
    const Case cases[] = {
        {"preview alone below the breakpoint", 935, true, 0, {SplitMode::PreviewOnly, 0, 935}},
        {"split at the breakpoint, share raised to 360",
         936,
         true,
         0,
         {SplitMode::Split, 360, 568}},
        {"automatic share", 1000, true, 0, {SplitMode::Split, 380, 612}},
        {"automatic share on a wide window", 2000, true, 0, {SplitMode::Split, 760, 1232}},
        {"stored width past the upper bound", 1200, true, 1000, {SplitMode::Split, 672, 520}},
        {"stored width within bounds", 2000, true, 1000, {SplitMode::Split, 1000, 992}},
        {"stored width below the minimum", 1200, true, 100, {SplitMode::Split, 360, 832}},
        {"negative stored width is automatic", 1000, true, -40, {SplitMode::Split, 380, 612}},
        {"stored width not a number is automatic", 1000, true, kNotANumber, {SplitMode::Split, 380, 612}},
        {"infinite stored width is automatic", 1000, true, kInf, {SplitMode::Split, 380, 612}},
        {"chat alone ignores the stored width", 900, false, 500, {SplitMode::ChatOnly, 900, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitMetrics::layout(c.available, c.showsPreview, c.stored), c.expected);
    }
}

TEST(SplitLayout, DragsAndKeysAreClampedLikeTheLayout) {
    struct Case {
        const char* name;
        double wanted;
        double available;
        double stored;
    };
    // The upper bound is the available width less 528, so 1400 gives 872. For 800 it is 272, below
    // the minimum, and the minimum wins.
    const Case cases[] = {
        {"50 to the left of 400 stops at 360", 400 - 50, 1400, 360},
        {"far to the right leaves the preview 520", 5000, 1400, 872},
        {"increment at the upper bound stays there", 872 + 24, 1400, 872},
        {"decrement at 370", 370 - 24, 1400, 360},
        {"upper bound below the minimum gives 360", 700, 800, 360},
        {"not a number gives 360", kNotANumber, 1400, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(SplitMetrics::clampChat(c.wanted, c.available), c.stored);
    }
}

TEST(SplitLayout, ValueTextTruncatesToWholePoints) {
    EXPECT_EQ(SplitMetrics::valueText(420.7), "420 points");
    EXPECT_EQ(SplitMetrics::valueText(360), "360 points");
    // Converting a not-a-number value straight to an integer is undefined in C++, so it has to be
    // caught before that.
    EXPECT_EQ(SplitMetrics::valueText(kNotANumber), "0 points");
}

}  // namespace
}  // namespace qv
