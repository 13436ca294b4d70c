#include "DesignSystem/PieceHeights.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(PieceHeights, AHeightAtAnotherWidthNeverReplacesTheGivenOne) {
    PieceHeights heights;
    EXPECT_EQ(heights.at(300), std::nullopt);
    // The first height found is the given one, whatever width it is at.
    heights.found(300, 40, false);
    EXPECT_EQ(heights.given(), (PieceHeights::Height{300, 40}));
    heights.found(200, 60, false);
    heights.found(100, 90, false);
    EXPECT_EQ(heights.given(), (PieceHeights::Height{300, 40}));
    EXPECT_EQ(heights.at(300), 40);
    EXPECT_EQ(heights.at(100), 90);
    EXPECT_EQ(heights.at(200), std::nullopt);

    // Given the other width, its height is the given one and the old one is still known.
    EXPECT_TRUE(heights.give(100));
    EXPECT_EQ(heights.given(), (PieceHeights::Height{100, 90}));
    EXPECT_EQ(heights.at(300), 40);
    EXPECT_TRUE(heights.give(100));
    EXPECT_FALSE(heights.give(250));
    EXPECT_EQ(heights.given(), (PieceHeights::Height{100, 90}));

    heights.found(250, 50, true);
    EXPECT_EQ(heights.given(), (PieceHeights::Height{250, 50}));
    EXPECT_EQ(heights.at(100), std::nullopt);

    heights.forgetLaidOut();
    EXPECT_EQ(heights.at(250), std::nullopt);
    EXPECT_EQ(heights.given().width, -1);
}

TEST(PieceHeights, EstimatesALineForEachLineBreakAndEachWrap) {
    // Ten characters of width 10 fit a line 100 wide; lines are 20 high.
    struct Case {
        const char* name;
        std::string text;
        int width;
        int height;
    };
    const Case cases[] = {
        {"empty text still takes a line", "", 100, 20},
        {"a line that fits", "0123456789", 100, 20},
        {"one character more wraps", "0123456789a", 100, 40},
        {"each break starts a line", "a\nb\nc", 100, 60},
        {"a blank line counts", "a\n\nb", 100, 60},
        {"a trailing break adds a line", "a\n", 100, 40},
        {"long and short lines together", std::string(25, 'x') + "\nab", 100, 80},
        {"no room still shows a character a line", "abc", 0, 60},
        {"a width between characters rounds down", "abcdefghij", 95, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PieceHeights::estimateHeight(c.text, c.width, 20, 10), c.height);
    }
    EXPECT_EQ(PieceHeights::estimateHeight("abc", 100, 15.5, 10), 16);
}

TEST(PieceHeights, AnEstimateIsKeptForItsWidthUntilForgotten) {
    PieceHeights heights;
    EXPECT_EQ(heights.estimate("0123456789", 100, 20, 10), 20);
    // Kept for the width: another text at the same width is not looked at again.
    EXPECT_EQ(heights.estimate(std::string(50, 'x'), 100, 20, 10), 20);
    EXPECT_EQ(heights.estimate("0123456789", 50, 20, 10), 40);
    heights.forgetLaidOut();
    EXPECT_EQ(heights.estimate(std::string(50, 'x'), 50, 20, 10), 40);
    heights.forget();
    EXPECT_EQ(heights.estimate(std::string(50, 'x'), 50, 20, 10), 200);
}

}  // namespace
}  // namespace qv
