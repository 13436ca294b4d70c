/*
 * Checks a text selection that spans a list of pieces. select() takes an anchor and a focus, each
 * a piece index with a character offset, and bytesIn() turns the result into the byte range to
 * tint in one piece. select() and clear() also return the span of pieces whose tint may differ
 * from before, so a caller can update just those.
 */
#include "DesignSystem/PieceSelection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Place = PieceSelection::Place;
using Span = PieceSelection::Span;
using Bytes = std::pair<int, int>;

TEST(PieceSelection, TintsTheEndPiecesFromTheirPlacesAndThoseBetweenWhole) {
    // "é" is two bytes: offsets are characters, tints are bytes.
    const std::vector<std::string> pieces = {"abcdef", "\u00e9t\u00e9", "ghij"};
    struct Case {
        const char* name;
        Place anchor;
        Place focus;
        std::vector<Bytes> tints;
    };
    // In "été" character 1 starts at byte 2 and character 3 is the end, byte 5, hence {2, 5}. An
    // empty range is reported as {0, 0} wherever it lies: offset 40 in the first piece stops at 6,
    // which leaves nothing to tint there.
    const Case cases[] = {
        {"down across three pieces", {0, 2}, {2, 1}, {{2, 6}, {0, 5}, {0, 1}}},
        {"up gives the same", {2, 1}, {0, 2}, {{2, 6}, {0, 5}, {0, 1}}},
        {"inside one piece, in characters", {1, 1}, {1, 3}, {{0, 0}, {2, 5}, {0, 0}}},
        {"backwards inside one piece", {1, 3}, {1, 1}, {{0, 0}, {2, 5}, {0, 0}}},
        {"an empty selection tints nothing", {1, 2}, {1, 2}, {{0, 0}, {0, 0}, {0, 0}}},
        {"offsets past a piece's end stop at it", {0, 40}, {1, -3}, {{0, 0}, {0, 0}, {0, 0}}},
        {"past the last piece is the last piece's", {1, 0}, {9, 2}, {{0, 0}, {0, 5}, {0, 2}}},
        {"a piece's start to the next one's", {0, 0}, {1, 0}, {{0, 6}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieceSelection selection;
        selection.select(c.anchor, c.focus, pieces.size());
        // A selection counts as active even when anchor and focus are the same place.
        ASSERT_TRUE(selection.active());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(selection.bytesIn(i, pieces[i]), c.tints[i]) << "piece " << i;
        }
    }
}

TEST(PieceSelection, NamesThePiecesWhoseTintMayChange) {
    PieceSelection selection;
    EXPECT_EQ(selection.clear(), std::nullopt);
    EXPECT_EQ(selection.bytesIn(0, "abc"), Bytes(0, 0));

    // Spans include both ends, so this one names pieces 2, 3 and 4.
    EXPECT_EQ(selection.select({2, 0}, {4, 1}, 10), (Span{2, 4}));
    // Shrinking leaves pieces 3 and 4 to be untinted.
    EXPECT_EQ(selection.select({2, 0}, {2, 1}, 10), (Span{2, 4}));
    // Moving above the anchor covers both the old and the new.
    EXPECT_EQ(selection.select({2, 0}, {0, 1}, 10), (Span{0, 2}));
    // The focus comes first here because it lies above the anchor.
    EXPECT_EQ(selection.ordered(), std::pair(Place{0, 1}, Place{2, 0}));
    EXPECT_EQ(selection.clear(), (Span{0, 2}));
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(selection.clear(), std::nullopt);
}

TEST(PieceSelection, ByteAtCountsCharactersAndClamps) {
    const std::string text = "a\u00e9\U0001F600b";  // 1 + 2 + 4 + 1 bytes
    // Offset 3 comes after one, two and four bytes, so it gives 7. Offsets below zero give 0 and
    // those past the end give the text's length, 8.
    const std::pair<int, std::size_t> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 3},
                                                 {3, 7},  {4, 8}, {5, 8}};
    for (const auto& [offset, byte] : cases) {
        EXPECT_EQ(PieceSelection::byteAt(text, offset), byte) << "offset " << offset;
    }
    EXPECT_EQ(PieceSelection::byteAt("", 3), 0u);
}

}  // namespace
}  // namespace qv
