#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace qv {

// A selection dragged across the pieces a long text is cut into (see TextPieces): from where the
// drag began to where it is. Each piece's label selects only its own text, so the selection is
// kept here and each piece is told which of its bytes to tint.
class PieceSelection {
public:
    // A place in the text: a piece, and a character offset into what that piece shows.
    struct Place {
        std::size_t piece = 0;
        int offset = 0;
        bool operator==(const Place&) const = default;
    };
    // Pieces first to last, both included.
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;
        bool operator==(const Span&) const = default;
    };

    bool active() const { return ends_.has_value(); }
    // Selects from `anchor` to `focus`, either way round, among `pieceCount` pieces (at least
    // one); a place past the last piece is the last piece's. Gives the pieces whose tint may
    // change: those of the old selection and of the new one.
    Span select(Place anchor, Place focus, std::size_t pieceCount);
    // The pieces the forgotten selection covered; none when there was none.
    std::optional<Span> clear();
    // The ends in text order; only while active.
    std::pair<Place, Place> ordered() const;
    // The bytes of piece `index`, which shows `shown`, that the selection covers; {0, 0} for
    // none. Only the end pieces are counted in characters, so a long selection costs what a
    // short one does.
    std::pair<int, int> bytesIn(std::size_t index, std::string_view shown) const;
    // The byte of `shown` (valid UTF-8) at a character offset, clamped to its ends.
    static std::size_t byteAt(std::string_view shown, int offset);

private:
    std::optional<std::pair<Place, Place>> ends_;
};

}  // namespace qv
