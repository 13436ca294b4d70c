#include "DesignSystem/TextPieces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Core/Text.h"

namespace qv {
namespace {

std::string joined(const std::vector<std::string_view>& pieces) {
    std::string out;
    for (std::string_view piece : pieces) out += piece;
    return out;
}

std::vector<std::size_t> sizes(const std::vector<std::string_view>& pieces) {
    std::vector<std::size_t> out;
    for (std::string_view piece : pieces) out.push_back(piece.size());
    return out;
}

TEST(TextPieces, CutsAtLineBreaksThenSpacesThenLength) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::vector<std::size_t> sizes;
    };
    const std::string word(10, 'w');
    const Case cases[] = {
        {"empty text is one empty piece", "", 16, {0}},
        {"short text is one piece", "short", 16, {5}},
        {"exactly the limit", std::string(16, 'a'), 16, {16}},
        // Whole lines while they fit: the break belongs to the piece it ends.
        {"whole lines", "aaaa\nbbbb\ncccc\ndddd", 12, {10, 9}},
        {"blank lines stay inside a piece", "aa\n\nbb\n\ncc", 8, {8, 2}},
        {"a long line after a short one", "ab\n" + std::string(20, 'x'), 8, {3, 8, 8, 4}},
        // After the last space in the later half of the window.
        {"words", word + " " + word + " " + word, 16, {11, 11, 10}},
        // A space early in the window would leave a tiny piece: cut at the length instead.
        {"early space", "a " + std::string(30, 'x'), 16, {16, 16}},
        {"unbroken line", std::string(40, 'z'), 16, {16, 16, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string_view> pieces = TextPieces::cut(c.text, c.limit);
        EXPECT_EQ(sizes(pieces), c.sizes);
        EXPECT_EQ(joined(pieces), c.text);
    }
}

TEST(TextPieces, NeverSplitsACharacterOrAGraphemeCluster) {
    struct Case {
        const char* name;
        std::string unit;  // repeated without breaks
    };
    const Case cases[] = {
        {"two-byte letters", "\u00e9"},
        {"three-byte CJK", "\u6f22"},
        {"four-byte emoji", "\U0001F600"},
        {"letter and combining accent", "e\u0301"},
        {"family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"flag of two regional indicators", "\U0001F1EB\U0001F1F7"},
        {"emoji with skin tone", "\U0001F44B\U0001F3FD"},
    };
    for (const Case& c : cases) {
        for (std::size_t limit : {std::size_t(16), std::size_t(37), std::size_t(1024)}) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            std::string text;
            while (text.size() < limit * 5) text += c.unit;
            const std::vector<std::string_view> pieces = TextPieces::cut(text, limit);
            EXPECT_EQ(joined(pieces), text);
            EXPECT_GT(pieces.size(), 1u);
            for (std::string_view piece : pieces) {
                EXPECT_LE(piece.size(), limit);
                EXPECT_TRUE(text::isValidUtf8(piece));
                // Each piece holds whole clusters, a whole number of the repeated unit, unless
                // one cluster is longer than a piece may be.
                if (c.unit.size() <= limit) {
                    EXPECT_EQ(piece.size() % c.unit.size(), 0u) << piece.size();
                }
            }
        }
    }
}

// One grapheme cluster can be as long as its sender likes (joiners, marks and tags go on
// without end); past a piece's length it is cut between characters, so no piece outgrows the
// limit, and the pieces still give the whole text back.
TEST(TextPieces, AClusterLongerThanAPieceIsCutBetweenCharacters) {
    struct Case {
        const char* name;
        std::string first;
        std::string unit;  // repeated onto `first` to 100 KB, one cluster all along
    };
    const Case cases[] = {
        {"people joined by ZWJ", "\U0001F468", "\u200D\U0001F469"},
        {"a letter under combining accents", "e", "\u0301"},
        {"a flag with tag characters", "\U0001F3F4", "\U000E0067"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.first;
        while (text.size() < 100 * 1024) text += c.unit;
        const std::vector<std::string_view> pieces = TextPieces::cut(text);
        EXPECT_EQ(joined(pieces), text);
        EXPECT_GE(pieces.size(), text.size() / TextPieces::kPieceBytes);
        for (std::string_view piece : pieces) {
            ASSERT_LE(piece.size(), TextPieces::kPieceBytes);
            ASSERT_TRUE(text::isValidUtf8(piece));
        }
    }
}

TEST(TextPieces, AppendingTextChangesOnlyTheLastPieces) {
    struct Case {
        const char* name;
        std::function<std::string(int)> chunk;
    };
    const Case cases[] = {
        {"words and lines",
         [](int i) {
             return (i % 37 == 36) ? "\n" : (i % 5 == 4 ? "word " : "abcdefghijklmnopq");
         }},
        {"an unbroken line", [](int) { return std::string("abcdefghijklmnopq"); }},
        // A mark or joiner streamed in after the cut belongs to the cluster before it.
        {"clusters split across chunks",
         [](int i) { return i % 2 == 0 ? std::string("e") : std::string("\u0301\u200D"); }},
        {"one byte at a time", [](int i) { return std::string(1, char('a' + i % 26)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::vector<std::string> before;
        for (int i = 0; i < 600; ++i) {
            const std::string previous = text;
            text += c.chunk(i);
            std::vector<std::string_view> now = TextPieces::cut(text, 64);
            std::vector<std::size_t> sizesBefore;
            for (const std::string& piece : before) sizesBefore.push_back(piece.size());
            const std::size_t shared = TextPieces::sharedPieces(sizesBefore, previous.size(), 64);
            // Only a tail of a few pieces' length is cut again, and the cut keeps the rest.
            std::size_t kept = 0;
            for (std::size_t k = 0; k < shared; ++k) kept += sizesBefore[k];
            ASSERT_LE(previous.size() - kept, 3 * 64u) << "after " << i << " appends";
            for (std::size_t k = 0; k < shared; ++k) {
                ASSERT_EQ(now[k], before[k]) << "piece " << k << " after " << i << " appends";
            }
            before.assign(now.begin(), now.end());
        }
    }
}

TEST(TextPieces, ShownPieceDropsOnlyTheBreakThatEndsIt) {
    struct Case {
        const char* piece;
        const char* shown;
    };
    const Case cases[] = {
        {"line\n", "line"}, {"line\r\n", "line"}, {"a\n\n", "a\n"}, {"no break", "no break"},
        {"", ""},           {"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        EXPECT_EQ(TextPieces::shown(c.piece), c.shown);
    }
}

TEST(TextPieces, LeadOfALongSummaryIsBoundedAndValid) {
    struct Case {
        const char* name;
        std::string text;
        std::string lead;
    };
    const std::string megabyte(1'000'000, 'q');
    const Case cases[] = {
        {"short", "read index.html", "read index.html"},
        {"invalid bytes replaced", "bad \xff", "bad \uFFFD"},
        {"one megabyte", megabyte, megabyte.substr(0, TextPieces::kPieceBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextPieces::lead(c.text), c.lead);
    }
}

}  // namespace
}  // namespace qv
