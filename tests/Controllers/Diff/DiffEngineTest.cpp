/*
 * Checks the line diff and its side-by-side layout. The diff strips the lines both texts share at
 * the start and end, aligns what is left, and falls back to removing all and then adding all when
 * that middle is too large. The small tables fix the order and text of the resulting lines, the
 * generated texts probe the size bound from both sides, and the last test pairs a ready-made line
 * list into rows.
 */
#include "Controllers/Diff/DiffEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace diff_engine_test {

using K = DiffLine::Kind;

// Short builders that keep the expected tables readable: context, added and removed.
DiffLine C(std::string t) { return {K::Context, std::move(t)}; }
DiffLine A(std::string t) { return {K::Added, std::move(t)}; }
DiffLine R(std::string t) { return {K::Removed, std::move(t)}; }

// Puts breaks between lines only, so n lines stay n lines in the diff; a final break would add an
// empty last line.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\n";
        out += lines[i];
    }
    return out;
}

TEST(DiffEngine, LinesInDisplayOrder) {
    struct Case {
        const char* name;
        std::string oldText;
        std::string newText;
        std::vector<DiffLine> expected;
    };
    // An empty text counts as one empty line. Against "a\nb" that line is removed, but against
    // "a\n\nb\n" it matches the empty line after the final break and stays as context. Lines that
    // are canonically equal match, and the context line keeps the old text's spelling. Within a
    // changed stretch the removals come before the additions.
    const Case cases[] = {
        {"identical", "a\nb", "a\nb", {C("a"), C("b")}},
        {"x to y, the removal first", "x", "y", {R("x"), A("y")}},
        {"one removed, one added at the end",
         "a\nb\nc",
         "a\nc\nd",
         {C("a"), R("b"), C("c"), A("d")}},
        {"new file without a final break", "", "a\nb", {R(""), A("a"), A("b")}},
        {"new file with a final break", "", "a\n\nb\n", {A("a"), A(""), A("b"), C("")}},
        {"empty to empty", "", "", {C("")}},
        {"changed stretch removes first",
         "k\n1\n2\nk",
         "k\n3\n4\nk",
         {C("k"), R("1"), R("2"), A("3"), A("4"), C("k")}},
        {"canonically equal lines",
         "caf\u00E9\nx",
         "cafe\u0301\ny",
         {C("caf\u00E9"), R("x"), A("y")}},
        {"bytes that are not text compare as bytes",
         "\xff\nz",
         "\xff\nq",
         {C("\xff"), R("z"), A("q")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiffEngine::diff(c.oldText, c.newText), c.expected);
    }
}

// Old and new texts of the given sizes whose first and last lines differ, so that nothing is
// trimmed, while every other line in between is shared.
std::pair<std::string, std::string> interleaved(int oldCount, int newCount) {
    std::vector<std::string> oldLines, newLines;
    // Odd positions are shared, except the last line. With 1999 and 2001 lines the old text has
    // shared lines at 1, 3, ... 1997, which are 999, and the new text has all of those too. With
    // 2000 lines the last index, 1999, is odd and has to be excluded to keep the ends different.
    auto shared = [](int i, int count) { return i % 2 == 1 && i != count - 1; };
    for (int i = 0; i < oldCount; ++i) {
        oldLines.push_back((shared(i, oldCount) ? "same " : "old ") + std::to_string(i));
    }
    for (int j = 0; j < newCount; ++j) {
        newLines.push_back((shared(j, newCount) ? "same " : "new ") + std::to_string(j));
    }
    return {join(oldLines), join(newLines)};
}

int contextCount(const std::vector<DiffLine>& lines) {
    int n = 0;
    for (const DiffLine& l : lines) n += l.kind == K::Context;
    return n;
}

TEST(DiffEngine, SizeBoundAppliesToWhatTheCommonEndsLeave) {
    {
        SCOPED_TRACE("1,999 by 2,001 lines still align");
        // The product of the two sizes is 3,999,999, just below the 4,000,000 of the next block,
        // although both pairs have 4,000 lines in total. So the bound depends on the product and
        // not on the sum.
        auto [o, n] = interleaved(1999, 2001);
        const auto lines = DiffEngine::diff(o, n);
        EXPECT_EQ(contextCount(lines), 999);
    }
    {
        SCOPED_TRACE("2,000 by 2,000 lines fall back, though most are shared");
        auto [o, n] = interleaved(2000, 2000);
        const auto lines = DiffEngine::diff(o, n);
        // In the fallback even the equal lines appear twice: indexes 0 to 1999 are the whole old
        // text removed, 2000 to 3999 the whole new text added.
        EXPECT_EQ(contextCount(lines), 0);
        ASSERT_EQ(lines.size(), 4000u);
        EXPECT_EQ(lines[1997], R("same 1997"));
        EXPECT_EQ(lines[1999], R("old 1999"));
        EXPECT_EQ(lines[2000], A("new 0"));
    }
    {
        SCOPED_TRACE("one edited line in a file past the bound");
        std::vector<std::string> base;
        for (int i = 0; i < 5000; ++i) base.push_back("line " + std::to_string(i));
        std::vector<std::string> edited = base;
        edited[2500] = "changed";
        // 5000 by 5000 lines would be far past the bound, but 2500 equal lines are trimmed before
        // the edit and 2499 after it, which leaves one line against one. The result is 4999
        // context lines plus a removal and an addition.
        const auto lines = DiffEngine::diff(join(base), join(edited));
        ASSERT_EQ(lines.size(), 5001u);
        EXPECT_EQ(contextCount(lines), 4999);
        EXPECT_EQ(lines[2500], R("line 2500"));
        EXPECT_EQ(lines[2501], A("changed"));
    }
}

TEST(DiffEngine, SideBySidePairsEachStretchByPosition) {
    const std::vector<DiffLine> lines = {C("a"), R("r1"), R("r2"), A("n1"), C("b"),
                                         R("x"), A("y1"), A("y2"), A("y3")};
    // Context fills both sides and closes a stretch. Inside a stretch the first removal sits
    // beside the first addition, and the shorter side is padded with nullopt: two removals and one
    // addition give two rows, one removal and three additions give three.
    const std::vector<SideBySideRow> expected = {
        {C("a"), C("a")},  {R("r1"), A("n1")},      {R("r2"), std::nullopt}, {C("b"), C("b")},
        {R("x"), A("y1")}, {std::nullopt, A("y2")}, {std::nullopt, A("y3")},
    };
    EXPECT_EQ(DiffEngine::sideBySideRows(lines), expected);
    EXPECT_TRUE(DiffEngine::sideBySideRows({}).empty());
}

}  // namespace diff_engine_test
}  // namespace qv
