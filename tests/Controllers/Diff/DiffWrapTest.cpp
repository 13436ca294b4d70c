/*
 * Checks how long diff lines are cut into visual lines and how the changed words of a line pair
 * are found, first on plain strings and then through ReviewedDiff, which combines the diff with
 * the word marks. All positions are byte offsets into UTF-8 text, while widths are counted in
 * screen cells, and many rows exist to keep those two apart.
 */
#include "Controllers/Diff/DiffWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controllers/Diff/ReviewController.h"

namespace qv {
namespace {

using Starts = std::vector<std::size_t>;

TEST(DiffWrap, VisualLinesHoldAtMostAColumnOfCells) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one cluster
    struct Case {
        const char* name;
        std::string text;
        int columns;
        Starts starts;
    } cases[] = {
        {"empty", "", 10, {0}},
        {"fits", "abcdefghij", 10, {0}},
        {"one over", "abcdefghijk", 10, {0, 10}},
        {"three lines", std::string(25, 'x'), 10, {0, 10, 20}},
        {"two-byte characters", "\u00e9\u00e9\u00e9", 2, {0, 4}},
        {"a wide character that does not fit moves on", "abc\u4e2d", 4, {0, 3}},
        {"a mark stays with its letter", "abcde\u0301f", 5, {0, 7}},
        {"a joined emoji is never split", "abcd" + family, 5, {0, 4}},
        {"a too narrow column still moves on", "abc", 0, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diff_wrap::starts(c.text, c.columns), c.starts);
    }

    // A megabyte-long line: every visual line is bounded and they give the line back whole.
    const std::string long_(1 << 20, 'q');
    const Starts cut = diff_wrap::starts(long_, 80);
    // 1,048,576 cells at 80 a line round up to 13,108 lines. The loop compares neighbouring
    // starts, so it leaves out the last line, which holds the remaining 16.
    EXPECT_EQ(cut.size(), (long_.size() + 79) / 80);
    for (std::size_t i = 1; i < cut.size(); ++i) EXPECT_EQ(cut[i] - cut[i - 1], 80u);
}

TEST(DiffWrap, ChangedWordsAreTheWholeWordsBetweenTheCommonEnds) {
    using Span = diff_wrap::Span;
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        Span removed;
        Span added;
    } cases[] = {
        {"equal", "same line", "same line", {}, {}},
        {"one word", "color: red; margin: 0", "color: blue; margin: 0", {7, 10}, {7, 11}},
        {"inside a word: the whole word", "the colour is", "the color is", {4, 10}, {4, 9}},
        {"added at the end", "a b", "a b c", {3, 3}, {3, 5}},
        {"removed at the start", "x a b", "a b", {0, 2}, {0, 0}},
        {"a shared multibyte start never splits", "caf\u00e9 bar", "caf\u00e8 bar", {0, 5}, {0, 5}},
        {"all different", "abc", "xyz", {0, 3}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [removed, added] = diff_wrap::changedWords(c.before, c.after);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(added, c.added);
    }
}

// A one-word change in a long line: the review marks that word on both sides, and only the
// paired lines get marks.
TEST(DiffWrap, TheReviewedDiffMarksTheChangedWordsOfPairedLines) {
    const std::string head(5000, 'h');
    PendingChange change;
    change.path = "index.html";
    change.oldContent = "keep\n" + head + " alpha tail\nold only\n";
    change.newContent = "keep\n" + head + " omega tail\n";
    const ReviewedDiff diff = ReviewedDiff::compute(change);
    // `changed` runs parallel to `lines`, with an empty entry for a line without a mark.
    ASSERT_EQ(diff.changed.size(), diff.lines.size());
    int marked = 0;
    for (std::size_t i = 0; i < diff.lines.size(); ++i) {
        if (!diff.changed[i]) continue;
        ++marked;
        const std::string& text = diff.lines[i].text;
        const std::string word =
            text.substr(diff.changed[i]->begin, diff.changed[i]->end - diff.changed[i]->begin);
        // Both words end in "a", so a plain comparison of the common ends would mark only "alph"
        // and "omeg"; the full words show that the span was widened.
        EXPECT_EQ(word, diff.lines[i].kind == DiffLine::Kind::Removed ? "alpha" : "omega");
    }
    EXPECT_EQ(marked, 2) << "the unpaired removed line and the context get no mark";
}

}  // namespace
}  // namespace qv
