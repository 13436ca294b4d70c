#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// How the review lays out a diff line in a column of monospaced text. A line is never handed
// to the text layout whole: it is cut into visual lines of at most a column's width in cells,
// each its own paragraph, so a line of any length costs what its pieces cost, the column never
// scrolls sideways and both columns of a two-column review can keep their rows side by side.
namespace diff_wrap {

// Where each visual line of `text` (valid UTF-8) starts, in bytes: 0 first, then each later
// cut, at most `columns` cells apart (a wide character takes two, a combining mark or joiner
// none). A cut never splits a character or leaves a mark or joiner at the start of a visual
// line; "" gives {0}.
std::vector<std::size_t> starts(std::string_view text, int columns);

// A range of bytes [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const Span&) const = default;
    bool empty() const { return begin >= end; }
};

// The changed words of a removed line and the added line that replaces it: what lies between
// their common start and common end, widened to whole words. Either span may be empty (words
// only added, or only removed); both are empty when the lines are equal.
std::pair<Span, Span> changedWords(std::string_view before, std::string_view after);

}  // namespace diff_wrap

}  // namespace qv
