/*
 * Tests a reader that turns simple one-colour SVG icons into filled paths, and returns nothing for
 * a document it cannot reproduce faithfully. The tests feed it whole documents, mostly built by
 * one helper that wraps a body in a 16 by 16 root element. Accepted documents are compared shape
 * by shape for fill rule and opacity, then for drawing area and circle geometry. Refused ones only
 * need to give an empty result, since the toolkit draws those instead. The last test changes the
 * process locale and puts it back.
 */
#include "DesignSystem/SymbolicSVG.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace qv {
namespace {

// The root has width and height of 16 whatever the caller passes in root, so a test with a bad
// viewBox also shows that the reader refuses it and does not fall back to the size.
std::string svg(const std::string& body, const std::string& root = R"(viewBox="0 0 16 16")") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"16\" height=\"16\" " +
           root + ">\n" + body + "\n</svg>\n";
}

// The values a shape ends up with after its groups' attributes are applied, not those written on
// its own element.
struct ShapeExpectation {
    bool evenOdd;
    double opacity;
};

struct ReadCase {
    const char* what;
    std::string document;
    std::vector<ShapeExpectation> shapes;
};

// Documents as the stock theme and our own icons write them: each shape is read with the fill
// rule and opacity it draws with, whatever fill colour it names.
TEST(SymbolicSVG, ReadsThePlainDocumentsSymbolicIconsAreMadeOf) {
    // In the opacity case, the first path inherits fill-opacity 0.5 and multiplies it by its own
    // opacity 0.5, giving 0.25. The second replaces the inherited value with 3, which is clamped
    // to 1. An empty list of shapes still expects a successful read: a document that draws nothing
    // is not refused.
    const ReadCase cases[] = {
        {"a path with its own fill",
         svg(R"(<path d="m 2 1 h 4 v 4 h -4 z" fill="#2e3436"/>)"),
         {{false, 1}}},
        {"paths in a group that fills them",
         svg(R"(<g fill="#2e3436"><path d="M1 4v1h8v-1z"/><path d="M3 1h4v4z"/></g>)"),
         {{false, 1}, {false, 1}}},
        {"a group's fill rule reaches its paths, a path's own overrides it",
         svg(R"(<g fill-rule="evenodd"><path d="M0 0h4v4z"/><path d="M0 0h4v4z" fill-rule="nonzero"/></g>)"),
         {{true, 1}, {false, 1}}},
        {"fill opacity and opacity multiply; values outside 0..1 are clamped",
         svg(R"(<g fill-opacity="0.5"><path d="M0 0h4v4z" opacity="0.5"/><path d="M0 0h4v4z" fill-opacity="3"/></g>)"),
         {{false, 0.25}, {false, 1}}},
        {"circles and rounded rectangles become paths",
         svg(R"(<circle cx="14.5" cy="1" r="0.75"/><rect x="1.5" y="2.5" width="13" height="3" rx="1.5"/><rect width="2" height="2"/>)"),
         {{false, 1}, {false, 1}, {false, 1}}},
        {"shapes that draw nothing are left out",
         svg(R"(<circle cx="1" cy="1" r="0"/><rect width="0" height="3"/><path/>)"),
         {}},
        {"comments, an explicit end tag and single quotes",
         svg("<!-- drawn by hand -->\n<path d='M0 0h4v4z'></path>"),
         {{false, 1}}},
        {"a fill of the current colour",
         svg(R"(<g color="#000" fill="currentColor"><path d="M0 0h1v1z"/></g>)"),
         {{false, 1}}},
        {"what a drawing program leaves on shapes that changes nothing about a fill",
         svg(R"(<g color="#000" fill="#474747"><path d="M0 0h4v4z" style="marker:none" display="block" overflow="visible"/><path d="M0 0h4v4z" style="line-height:normal;-inkscape-stroke:none; text-indent:0;isolation:auto;mix-blend-mode:normal;marker:none;" font-weight="400" font-family="Sans" overflow="visible" opacity=".3"/></g>)"),
         {{false, 1}, {false, 0.3}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = SymbolicSVG::read(c.document);
        ASSERT_TRUE(read.has_value());
        // Must stop the test on a mismatch, because the loop below indexes the shapes read by the
        // expected count.
        ASSERT_EQ(read->shapes.size(), c.shapes.size());
        for (std::size_t i = 0; i < c.shapes.size(); ++i) {
            EXPECT_EQ(read->shapes[i].evenOdd, c.shapes[i].evenOdd) << i;
            EXPECT_DOUBLE_EQ(read->shapes[i].opacity, c.shapes[i].opacity) << i;
            EXPECT_FALSE(read->shapes[i].path.empty()) << i;
        }
    }
}

TEST(SymbolicSVG, TheDrawingAreaIsTheViewBoxOrElseTheSize) {
    // The viewBox disagrees with the root's 16 by 16 size on purpose, so the result shows which of
    // the two wins. Its origin may be negative.
    auto boxed = SymbolicSVG::read(svg("<path d=\"M0 0h1v1z\"/>", R"(viewBox="2 -1 32 24")"));
    ASSERT_TRUE(boxed.has_value());
    EXPECT_EQ(boxed->minX, 2);
    EXPECT_EQ(boxed->minY, -1);
    EXPECT_EQ(boxed->width, 32);
    EXPECT_EQ(boxed->height, 24);
    // Without a viewBox the size attributes give the area, and a px suffix is accepted.
    auto sized = SymbolicSVG::read(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16px" height="12px"><path d="M0 0h1v1z"/></svg>)");
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(sized->width, 16);
    EXPECT_EQ(sized->height, 12);
}

// A circle is the same outline as the path the toolkit's renderer makes of it.
TEST(SymbolicSVG, ACircleIsAClosedRoundOutline) {
    auto read = SymbolicSVG::read(svg(R"(<circle cx="8" cy="8" r="4"/>)"));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->shapes.size(), 1u);
    const auto& elements = read->shapes[0].path.elements();
    ASSERT_FALSE(elements.empty());
    // The outline starts at the leftmost point: centre x 8 minus radius 4 gives 4, at the centre's
    // height.
    EXPECT_EQ(elements.front().to, (Point{4, 8}));
    EXPECT_EQ(elements.back().kind, DrawingPath::Element::Kind::Close);
    for (const auto& e : elements) {
        // Close carries no end point of its own to measure.
        if (e.kind == DrawingPath::Element::Kind::Close) continue;
        // Only the end points of the segments are measured, each 4 from the centre; the curve
        // between them is not checked.
        EXPECT_NEAR(std::hypot(e.to.x - 8, e.to.y - 8), 4, 1e-9);
    }
}

// Anything that would draw differently from filled shapes in one colour is left to the toolkit.
TEST(SymbolicSVG, LeavesEverythingElseToTheToolkit) {
    // Most cases add one unsupported feature to an otherwise readable document, so a refusal can
    // be traced to that feature. The marker and transform cases use the svg raw-string delimiter
    // because their text contains a parenthesis followed by a quote, which would end a plain raw
    // string early.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not SVG", "<html><body/></html>"},
        {"no size", R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h1v1z"/></svg>)"},
        {"a zero view box", svg("<path d=\"M0 0h1v1z\"/>", R"(viewBox="0 0 0 16")")},
        {"a short view box", svg("<path d=\"M0 0h1v1z\"/>", R"(viewBox="0 0 16")")},
        {"a style on the root", svg("", R"(viewBox="0 0 16 16" style="")")},
        {"a unit other than px",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="16mm" height="16mm"><path d="M0 0h1v1z"/></svg>)"},
        {"a stroke", svg(R"(<path d="M0 0h1v1z" stroke="#000"/>)")},
        {"a style attribute", svg(R"(<path d="M0 0h1v1z" style="fill:#000"/>)")},
        {"a fill in a style beside what changes nothing",
         svg(R"(<path d="M0 0h1v1z" style="marker:none;fill:#000"/>)")},
        {"a hidden shape", svg(R"(<path d="M0 0h1v1z" display="none"/>)")},
        {"a hidden group", svg(R"(<g style="display:none"><path d="M0 0h1v1z"/></g>)")},
        {"an invisible shape", svg(R"(<path d="M0 0h1v1z" visibility="hidden"/>)")},
        {"a marker", svg(R"svg(<path d="M0 0h1v1z" style="marker:url(#m)"/>)svg")},
        {"a blend mode", svg(R"(<path d="M0 0h1v1z" style="mix-blend-mode:multiply"/>)")},
        {"a declaration without a value", svg(R"(<path d="M0 0h1v1z" style="marker"/>)")},
        {"a class that picks another colour", svg(R"(<path d="M0 0h1v1z" class="error"/>)")},
        {"a transform", svg(R"svg(<g transform="scale(2)"><path d="M0 0h1v1z"/></g>)svg")},
        {"a group opacity", svg(R"(<g opacity="0.5"><path d="M0 0h1v1z"/></g>)")},
        {"a shape the document leaves unfilled", svg(R"(<path d="M0 0h1v1z" fill="none"/>)")},
        {"an unknown fill rule", svg(R"(<path d="M0 0h1v1z" fill-rule="inherit"/>)")},
        {"an opacity in percent", svg(R"(<path d="M0 0h1v1z" opacity="50%"/>)")},
        {"an ellipse", svg(R"(<ellipse cx="8" cy="8" rx="4" ry="2"/>)")},
        {"a style sheet", svg("<style>path{fill:red}</style><path d=\"M0 0h1v1z\"/>")},
        {"a reference", svg(R"(<use href="#a"/>)")},
        {"text", svg("<text>A</text>")},
        {"text between elements", svg("hello <path d=\"M0 0h1v1z\"/>")},
        {"content inside a shape", svg(R"(<path d="M0 0h1v1z"><title>x</title></path>)")},
        {"a negative radius", svg(R"(<circle cx="1" cy="1" r="-1"/>)")},
        {"an unreadable number", svg(R"(<rect width="1x" height="1"/>)")},
        {"an entity", svg(R"(<path d="M0 0h1v1z&amp;"/>)")},
        {"a document type", "<!DOCTYPE svg [<!ENTITY a \"b\">]>" + svg("")},
        {"a repeated attribute", svg(R"(<path d="M0 0h1v1z" d="M0 0h2v2z"/>)")},
        {"a second root", svg("") + svg("")},
        {"a shape outside the root", "<path d=\"M0 0h1v1z\"/>" + svg("")},
        {"an unclosed group", svg("<g><path d=\"M0 0h1v1z\"/>")},
        {"a mismatched end tag", svg("<g><path d=\"M0 0h1v1z\"/></path>")},
        {"an unterminated tag", "<svg width=\"16\" height=\"16\""},
        {"an unterminated value", "<svg width=\"16 height=16>"},
        {"an unterminated comment", svg("") + "<!-- "},
    };
    for (const auto& [what, document] : cases) {
        EXPECT_FALSE(SymbolicSVG::read(document).has_value()) << what;
    }
}

TEST(SymbolicSVG, NumbersReadTheSameInEveryLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // A locale with a decimal comma, when the system has one.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        // If this locale is missing too, the call fails and changes nothing; the test then runs in
        // the current locale and may not meet a decimal comma.
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    // Both kinds of number are covered, a viewBox entry and an opacity. A parser that follows the
    // locale would stop at the point and read 15.5 as 15 and 0.5 as 0.
    auto read = SymbolicSVG::read(
        svg(R"(<path d="M0 0h1v1z" opacity="0.5"/>)", R"(viewBox="0 0 15.5 16")"));
    // Restored before the assertions, since a failed ASSERT returns at once and would leave the
    // changed locale to the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(read.has_value());
    EXPECT_DOUBLE_EQ(read->width, 15.5);
    EXPECT_DOUBLE_EQ(read->shapes.at(0).opacity, 0.5);
}

}  // namespace
}  // namespace qv
