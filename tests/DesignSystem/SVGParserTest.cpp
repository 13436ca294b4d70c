#include "DesignSystem/SVGParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "DesignSystem/PointNear.h"

namespace qv {
namespace {

using Ops = std::vector<SVGOp>;

std::vector<SVGOp> parse(std::string_view text) { return SVGParser(text).parse(); }

using test::expectNear;

struct ParseCase {
    const char* text;
    Ops expected;
};

TEST(SVGParser, ParsesCommandsIntoOperations) {
    const ParseCase cases[] = {
        {"", {}},
        {"M2 2h4v4h-4z",
         {SVGOp::move({2, 2}), SVGOp::line({6, 2}), SVGOp::line({6, 6}), SVGOp::line({2, 6}),
          SVGOp::close()}},
        // Groups after a move are implicit lines.
        {"M1 1 3 3 5 1", {SVGOp::move({1, 1}), SVGOp::line({3, 3}), SVGOp::line({5, 1})}},
        // A leading relative move starts from the origin; later groups are relative lines.
        {"m1 1 2 2", {SVGOp::move({1, 1}), SVGOp::line({3, 3})}},
        {"M0 0L.5.5", {SVGOp::move({0, 0}), SVGOp::line({0.5, 0.5})}},
        {"M0 0L1e1-1E-1", {SVGOp::move({0, 0}), SVGOp::line({10, -0.1})}},
        {"M0 0L-.5-.5", {SVGOp::move({0, 0}), SVGOp::line({-0.5, -0.5})}},
        {"M0,0\tL+3,\n4", {SVGOp::move({0, 0}), SVGOp::line({3, 4})}},
        {"M1 2H5V7", {SVGOp::move({1, 2}), SVGOp::line({5, 2}), SVGOp::line({5, 7})}},
        {"M1 2h5 1v7",
         {SVGOp::move({1, 2}), SVGOp::line({6, 2}), SVGOp::line({7, 2}), SVGOp::line({7, 9})}},
        {"M1 1C2 2 3 3 4 4c1 0 2 0 3 1",
         {SVGOp::move({1, 1}), SVGOp::cubic({2, 2}, {3, 3}, {4, 4}),
          SVGOp::cubic({5, 4}, {6, 4}, {7, 5})}},
        {"M0 0C1 0 2 1 2 2S3 4 4 4",
         {SVGOp::move({0, 0}), SVGOp::cubic({1, 0}, {2, 1}, {2, 2}),
          SVGOp::cubic({2, 3}, {3, 4}, {4, 4})}},
        // S after a line: no reflection, the first control is the current point.
        {"M0 0L2 2S3 4 4 4",
         {SVGOp::move({0, 0}), SVGOp::line({2, 2}), SVGOp::cubic({2, 2}, {3, 4}, {4, 4})}},
        // The second group of one S command reflects the first group's control.
        {"M0 0S1 1 2 0 3 -1 4 0",
         {SVGOp::move({0, 0}), SVGOp::cubic({0, 0}, {1, 1}, {2, 0}),
          SVGOp::cubic({3, -1}, {3, -1}, {4, 0})}},
        // Lower-case c counts as C for the reflection.
        {"M0 0c1 0 2 1 2 2s1 2 2 2",
         {SVGOp::move({0, 0}), SVGOp::cubic({1, 0}, {2, 1}, {2, 2}),
          SVGOp::cubic({2, 3}, {3, 4}, {4, 4})}},
        {"M0 0Q1 1 2 0T4 0",
         {SVGOp::move({0, 0}), SVGOp::quad({1, 1}, {2, 0}), SVGOp::quad({3, -1}, {4, 0})}},
        {"M0 0q1 1 2 0t2 0t2 0",
         {SVGOp::move({0, 0}), SVGOp::quad({1, 1}, {2, 0}), SVGOp::quad({3, -1}, {4, 0}),
          SVGOp::quad({5, 1}, {6, 0})}},
        // T after a cubic does not reflect.
        {"M0 0C1 1 2 1 3 0T5 0",
         {SVGOp::move({0, 0}), SVGOp::cubic({1, 1}, {2, 1}, {3, 0}), SVGOp::quad({3, 0}, {5, 0})}},
        // After Z, relative commands start from the sub-path's start.
        {"M5 5l1 0z l2 2",
         {SVGOp::move({5, 5}), SVGOp::line({6, 5}), SVGOp::close(), SVGOp::line({7, 7})}},
        // A letter followed by another letter gets zero arguments.
        {"M3 3LZ", {SVGOp::move({3, 3}), SVGOp::line({0, 0}), SVGOp::close()}},
        {"M3 3lZ", {SVGOp::move({3, 3}), SVGOp::line({3, 3}), SVGOp::close()}},
        // Letters that are no command are consumed and draw nothing.
        {"M1 1X L2 2", {SVGOp::move({1, 1}), SVGOp::line({2, 2})}},
        // A zero-length arc vanishes.
        {"M0 0a5 5 0 1 1 0 0", {SVGOp::move({0, 0})}},
        {"M0 0A0 5 0 0 1 10 0", {SVGOp::move({0, 0}), SVGOp::cubic({0, 0}, {10, 0}, {10, 0})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(SVGParser, ClosePathReturnsCurrentPointToSubpathStart) {
    SVGParser parser("M2 2h4v4h-4z");
    parser.parse();
    EXPECT_EQ(parser.current(), (Point{2, 2}));
}

TEST(SVGParser, ReadsNumbersAndFlagsOneAtATime) {
    SVGParser parser(".5.5 -.5-.5 1e 7 + 11x");
    EXPECT_EQ(parser.num(), 0.5);
    EXPECT_EQ(parser.num(), 0.5);
    EXPECT_EQ(parser.num(), -0.5);
    EXPECT_EQ(parser.num(), -0.5);
    EXPECT_EQ(parser.num(), 0);  // "1e" has no exponent digits
    EXPECT_EQ(parser.num(), 7);
    EXPECT_EQ(parser.num(), 0);  // a lone sign
    EXPECT_EQ(parser.flag(), 1);
    EXPECT_EQ(parser.flag(), 1);
    const auto before = parser.position();
    EXPECT_EQ(parser.flag(), 0);
    EXPECT_EQ(parser.num(), 0);
    EXPECT_EQ(parser.position(), before) << "neither may consume a letter";
    EXPECT_FALSE(parser.moreNums());
}

TEST(SVGParser, ArcFlagsAreSingleCharacters) {
    // "11" right after the rotation is both flags; the end point follows without a separator.
    const auto packed = parse("M0 12A12 12 0 0124 12");
    const auto spaced = parse("M0 12A12 12 0 0 1 24 12");
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(packed, spaced);
}

TEST(SVGParser, HalfTurnArcBecomesTwoQuarterSegments) {
    const auto ops = parse("M0 12A12 12 0 0 1 24 12");
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1].kind, SVGOp::Kind::Cubic);
    expectNear(ops[1].to, {12, 0});
    expectNear(ops[2].to, {24, 12});

    const auto circle = parse("M0 12a12 12 0 0 1 24 0a12 12 0 0 1 -24 0z");
    EXPECT_EQ(circle.size(), 1u + 4u + 1u);
    expectNear(circle[4].to, {0, 12});
}

TEST(SVGParser, NumbersIgnoreTheProcessLocale) {
    // GTK switches the process to the user's locale; a decimal comma must not change anything.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const auto ops = parse("M1.5 2.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(ops, (Ops{SVGOp::move({1.5, 2.25})}));
}

TEST(SVGParser, MalformedDataEndsWithoutLooping) {
    // Each of these once stalled a parser that trusted "the previous command stays in force".
    const char* inputs[] = {
        "1 2 3",               // numbers before any command
        "M0 0Z 1 2 3",         // numbers after a command that takes none
        "M0 0Q 1 2 3 4 5",     // a trailing partial group
        "M0 0\r\nL1 1",        // a carriage return is not a separator
        "M0 0#L1 1",           // a character outside the grammar
        "M0 0K 1 2 3 4",       // numbers after a letter that is no command
        "M0 0A5 5 0 2 2 3 3",  // flags that are neither 0 nor 1
        "-",
        ".",
        "+-.e",
        "e",
        "M",
        "z",
        "\xff\xfe",
        ",,,,",
    };
    for (const char* text : inputs) {
        SCOPED_TRACE(text);
        SVGParser parser(text);
        parser.parse();
        EXPECT_EQ(parser.position(), std::string_view(text).size());
    }
    EXPECT_EQ(parse("1 2 3"), Ops{});
    EXPECT_EQ(parse("M0 0Z 1 2 3"), (Ops{SVGOp::move({0, 0}), SVGOp::close()}));
    EXPECT_EQ(parse("M0 0\rL1 1"), (Ops{SVGOp::move({0, 0}), SVGOp::line({1, 1})}));
}

}  // namespace
}  // namespace qv
