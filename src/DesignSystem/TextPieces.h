#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Where long text is cut for display. Pango lays out a paragraph as a whole, and an unbroken
// line costs the square of its length, so text is shown as pieces of bounded size, each its own
// layout: whole lines while they fit, else a long line cut after its last space, else at a fixed
// length on a grapheme boundary. The pieces put together give the text back byte for byte.
// Cutting is stable as text is appended: only the last piece or two change.
class TextPieces {
public:
    // The most bytes a piece holds.
    static constexpr std::size_t kPieceBytes = 1024;

    // Consecutive ranges of `text` (valid UTF-8) covering it exactly; one empty piece for "".
    static std::vector<std::string_view> cut(std::string_view text,
                                             std::size_t limit = kPieceBytes);
    // How many leading pieces of the cut of `before` (their sizes in order) every text that
    // begins with `before` shares: those whose cut looked no further than `before` reaches, so
    // text streamed onto the end only cuts again from there.
    static std::size_t sharedPieces(const std::vector<std::size_t>& sizes,
                                    std::size_t beforeLength, std::size_t limit = kPieceBytes);
    // The length of the first piece of `text`.
    static std::size_t firstPiece(std::string_view text, std::size_t limit = kPieceBytes);
    // The largest grapheme boundary in (0, limit] of `text`; a character boundary when the
    // clusters there run longer than a look-back allows.
    static std::size_t graphemeCut(std::string_view text, std::size_t limit);
    // What a piece shows: the line break that ends it is the gap to the next piece.
    static std::string_view shown(std::string_view piece);
    // The start of `text` for a label clamped to a few lines, which shows no more than a piece:
    // its first piece, as valid UTF-8.
    static std::string lead(std::string_view text);
};

}  // namespace qv
