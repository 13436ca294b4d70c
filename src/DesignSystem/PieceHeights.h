#pragma once

#include <optional>
#include <string_view>

namespace qv {

// The heights one piece of a long text is known to have. The height at the width the text was
// given is kept apart from one at any other width asked for, so that a measure at another width
// never costs the laid-out one; a piece not laid out has an estimate from its text instead.
class PieceHeights {
public:
    struct Height {
        int width = -1;
        int height = 0;
        bool operator==(const Height&) const = default;
    };

    const Height& given() const { return given_; }
    std::optional<int> at(int width) const;
    // A height laid out at `width`. It becomes the given one when `width` is the width given,
    // or when none is known yet.
    void found(int width, int height, bool givenWidth);
    // The text is given `width` now: a height found there becomes the given one, and the one
    // given before is kept as the other. Whether the given height is at `width`.
    bool give(int width);
    // The height the piece's text is guessed to take at `width`, from a font's line height and
    // average character width; kept until the width or the text changes.
    int estimate(std::string_view text, int width, double lineHeight, double charWidth);
    // The text, its font or its style changed: nothing known holds.
    void forget() { given_ = other_ = estimate_ = Height{}; }
    // Forgets only the laid-out heights, as a new label for the piece does.
    void forgetLaidOut() { given_ = other_ = Height{}; }

    static int estimateHeight(std::string_view text, int width, double lineHeight,
                              double charWidth);

private:
    Height given_;
    Height other_;
    Height estimate_;
};

}  // namespace qv
