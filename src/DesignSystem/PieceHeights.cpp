/*
 * Remembers a text piece's measured heights for two widths, and one estimate for use before a
 * measurement exists. The given slot is meant for the width in force, the other for a width only
 * asked about.
 */
#include "DesignSystem/PieceHeights.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

std::optional<int> PieceHeights::at(int width) const {
    if (given_.width == width) return given_.height;
    if (other_.width == width) return other_.height;
    return std::nullopt;
}

void PieceHeights::found(int width, int height, bool givenWidth) {
    // Until the given slot is filled, any result goes there.
    if (givenWidth || given_.width < 0) {
        given_ = {width, height};
    } else {
        other_ = {width, height};
    }
}

bool PieceHeights::give(int width) {
    if (given_.width == width) return true;
    if (other_.width != width) return false;
    // Swapping keeps the former height, so returning to that width needs no new layout.
    std::swap(given_, other_);
    return true;
}

int PieceHeights::estimate(std::string_view text, int width, double lineHeight, double charWidth) {
    // Only the width is compared; the same width returns the stored estimate whatever the other
    // arguments are.
    if (estimate_.width != width) {
        estimate_ = {width, estimateHeight(text, width, lineHeight, charWidth)};
    }
    return estimate_.height;
}

int PieceHeights::estimateHeight(std::string_view text, int width, double lineHeight,
                                 double charWidth) {
    const double perLine = std::max(1.0, std::floor(std::max(1, width) / charWidth));
    double lines = 0;
    while (true) {
        const std::size_t br = text.find('\n');
        const std::string_view line = text.substr(0, br);
        // Counts bytes, and an empty line still takes one row. At 14 per row, 30 bytes need 3
        // rows.
        lines += std::max(1.0, std::ceil(static_cast<double>(line.size()) / perLine));
        if (br == std::string_view::npos) break;
        text.remove_prefix(br + 1);
    }
    return static_cast<int>(std::ceil(lines * lineHeight));
}

}  // namespace qv
