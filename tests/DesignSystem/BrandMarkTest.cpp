/*
 * Checks the brand marks from name to outline. Provider ids and raw values are looked up as
 * BrandMarkIDs, the path text of the marks is scanned and run through SVGParser, and
 * BrandMark::path is checked for how it scales that outline into a rectangle. The last two tests
 * cover how quadratic curves become cubics, first through a mark and then on a bare DrawingPath.
 */
#include "DesignSystem/BrandMark.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DesignSystem/SVGParser.h"

namespace qv {
namespace {

TEST(BrandMarkID, MapsProviderIdsExactly) {
    // The lookup is exact: a capital letter or a trailing space gives no mark. The provider id for
    // the Xai mark is "grok", so "xai" is refused here although it is that mark's raw value.
    const std::pair<const char*, std::optional<BrandMarkID>> cases[] = {
        {"openai", BrandMarkID::Openai},   {"anthropic", BrandMarkID::Anthropic},
        {"gemini", BrandMarkID::Gemini},   {"deepseek", BrandMarkID::Deepseek},
        {"mistral", BrandMarkID::Mistral}, {"copilot", BrandMarkID::Copilot},
        {"grok", BrandMarkID::Xai},        {"xai", std::nullopt},
        {"OpenAI", std::nullopt},          {"ondevice", std::nullopt},
        {"custom", std::nullopt},          {"", std::nullopt},
        {"openai ", std::nullopt},
    };
    for (const auto& [provider, mark] : cases) {
        SCOPED_TRACE(provider);
        EXPECT_EQ(brandMarkIDFrom(provider), mark);
    }
    // Raw values must survive the round trip, so a mark whose text the reverse lookup does not
    // know fails here.
    for (auto id : kAllBrandMarks) EXPECT_EQ(brandMarkIDFromRawValue(rawValue(id)), id);
    EXPECT_EQ(brandMarkIDFromRawValue("xai"), BrandMarkID::Xai);
    EXPECT_EQ(brandMarkIDFromRawValue("Xai"), std::nullopt);
}

TEST(BrandMark, PathDataStaysInItsBoxAndUsesEveryCommand) {
    // Letters are gathered over the whole set of marks, since the command set compared at the end
    // is that of the marks together, not of a single one.
    std::set<char> letters;
    for (auto id : kAllBrandMarks) {
        SCOPED_TRACE(std::string(rawValue(id)));
        const auto text = BrandMark::pathData(id);
        for (char c : text) {
            // An exponent's "e" would land in this set too and break the comparison below.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters.insert(c);
            EXPECT_NE(c, ',');
            EXPECT_NE(c, '\n');
        }
        SVGParser parser(text);
        const auto ops = parser.parse();
        // Stops the test before front() is called on an empty list, which would be undefined.
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.front().kind, SVGOp::Kind::Move);
        for (const auto& op : ops) {
            // A close command has no end point of its own to hold against the 24 x 24 box.
            if (op.kind == SVGOp::Kind::Close) continue;
            EXPECT_GE(op.to.x, 0);
            EXPECT_LE(op.to.x, 24);
            EXPECT_GE(op.to.y, 0);
            EXPECT_LE(op.to.y, 24);
        }
    }
    // All ten commands, S and T only in relative form; no exponents.
    EXPECT_EQ(letters, (std::set<char>{'M', 'm', 'L', 'l', 'H', 'h', 'V', 'v', 'C', 'c', 's', 'Q',
                                       'q', 't', 'A', 'a', 'Z', 'z'}));
}

TEST(BrandMark, ScalesEachAxisToTheRectangle) {
    const BrandMark mark{BrandMarkID::Mistral};
    // A 24 x 24 rectangle at the origin leaves the mark's coordinates as they are, so this path
    // serves as the reference for the stretched one.
    const auto square = mark.path({0, 0, 24, 24}).elements();
    const auto wide = mark.path({10, 5, 48, 24}).elements();
    // The loop indexes both lists by the length of the first, so their sizes must agree before it
    // runs.
    ASSERT_EQ(square.size(), wide.size());
    for (std::size_t i = 0; i < square.size(); ++i) {
        if (square[i].kind == DrawingPath::Element::Kind::Close) continue;
        // Width 48 doubles x and height 24 keeps y, then the origin is added: (12, 1) becomes (34,
        // 6).
        EXPECT_DOUBLE_EQ(wide[i].to.x, 10 + 2 * square[i].to.x);
        EXPECT_DOUBLE_EQ(wide[i].to.y, 5 + square[i].to.y);
    }
}

TEST(BrandMark, RaisesQuadraticsToCubicsInDrawingCoordinates) {
    // The gemini mark starts with a quadratic from (12, 1) with control (12.9, 11.1) to (23, 12);
    // drawn in a 48 x 48 box every coordinate doubles.
    const auto elements = BrandMark{BrandMarkID::Gemini}.path({0, 0, 48, 48}).elements();
    // Element 0 is the opening move, so the curve is element 1; without this check a short list
    // would be read past its end.
    ASSERT_GE(elements.size(), 2u);
    const auto& cubic = elements[1];
    ASSERT_EQ(cubic.kind, DrawingPath::Element::Kind::Cubic);
    const Point p0{24, 2}, c{25.8, 22.2}, p{46, 24};
    // Each cubic control point lies two thirds of the way from an end point to the quadratic's
    // control point. Here c1.x is 24 + 2/3 * 1.8 = 25.2 and c2.y is 24 - 2/3 * 1.8 = 22.8.
    EXPECT_NEAR(cubic.c1.x, p0.x + 2.0 / 3 * (c.x - p0.x), 1e-9);
    EXPECT_NEAR(cubic.c1.y, p0.y + 2.0 / 3 * (c.y - p0.y), 1e-9);
    EXPECT_NEAR(cubic.c2.x, p.x + 2.0 / 3 * (c.x - p.x), 1e-9);
    EXPECT_NEAR(cubic.c2.y, p.y + 2.0 / 3 * (c.y - p.y), 1e-9);
    EXPECT_EQ(cubic.to, p);
}

TEST(DrawingPath, QuadraticWithoutCurrentPointStartsAtTheOrigin) {
    DrawingPath path;
    path.quadTo({3, 3}, {6, 0});
    ASSERT_EQ(path.elements().size(), 1u);
    // With (0, 0) as the start, c1 is 2/3 of (3, 3), and c2 is (6, 0) + 2/3 * (-3, 3) = (4, 2).
    // The size check above also shows that no move element is added for the assumed start.
    EXPECT_EQ(path.elements()[0].c1, (Point{2, 2}));
    EXPECT_EQ(path.elements()[0].c2, (Point{4, 2}));
}

}  // namespace
}  // namespace qv
