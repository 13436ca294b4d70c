/*
 * Keeps a selection across pieces as two ends, each a piece index and a character offset, and
 * works out the bytes to tint one piece at a time. Selecting or clearing changes the ends and
 * returns the affected pieces; bytesIn then orders the ends and converts their offsets through
 * byteAt. Ordering reads the ends unchecked, so it needs an active selection.
 */
#include "DesignSystem/PieceSelection.h"

#include <glib.h>

#include <algorithm>

namespace qv {

PieceSelection::Span PieceSelection::select(Place anchor, Place focus, std::size_t pieceCount) {
    // With no pieces the last index is taken as 0, since 0 - 1 would wrap to a huge unsigned
    // value.
    const std::size_t last = pieceCount == 0 ? 0 : pieceCount - 1;
    anchor.piece = std::min(anchor.piece, last);
    focus.piece = std::min(focus.piece, last);
    Span span{std::min(anchor.piece, focus.piece), std::max(anchor.piece, focus.piece)};
    if (ends_) {
        // The old ends widen the span, so pieces losing their tint are included: shrinking from
        // 2-5 to 2-3 returns 2-5.
        span.first = std::min({span.first, ends_->first.piece, ends_->second.piece});
        span.last = std::max({span.last, ends_->first.piece, ends_->second.piece});
    }
    ends_ = std::pair{anchor, focus};
    return span;
}

std::optional<PieceSelection::Span> PieceSelection::clear() {
    if (!ends_) return std::nullopt;
    const Span span{std::min(ends_->first.piece, ends_->second.piece),
                    std::max(ends_->first.piece, ends_->second.piece)};
    ends_.reset();
    return span;
}

std::pair<PieceSelection::Place, PieceSelection::Place> PieceSelection::ordered() const {
    return std::minmax(ends_->first, ends_->second, [](const Place& a, const Place& b) {
        return a.piece != b.piece ? a.piece < b.piece : a.offset < b.offset;
    });
}

std::pair<int, int> PieceSelection::bytesIn(std::size_t index, std::string_view shown) const {
    if (!ends_) return {0, 0};
    const auto [top, bottom] = ordered();
    if (index < top.piece || index > bottom.piece) return {0, 0};
    const int first = index == top.piece ? static_cast<int>(byteAt(shown, top.offset)) : 0;
    const int second = index == bottom.piece ? static_cast<int>(byteAt(shown, bottom.offset))
                                             : static_cast<int>(shown.size());
    // Equal ends land here, as does a selection stopping at offset 0 of its bottom piece.
    if (first >= second) return {0, 0};
    return {first, second};
}

std::size_t PieceSelection::byteAt(std::string_view shown, int offset) {
    const glong chars = g_utf8_strlen(shown.data(), static_cast<gssize>(shown.size()));
    // The clamp stops the pointer walk inside the text; in "aéb" offset 2 gives byte 3, as é takes
    // two bytes.
    const char* at = g_utf8_offset_to_pointer(shown.data(), std::clamp<glong>(offset, 0, chars));
    return static_cast<std::size_t>(at - shown.data());
}

}  // namespace qv
