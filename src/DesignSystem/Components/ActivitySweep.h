#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "DesignSystem/Color.h"

namespace qv {

// The activity border's outline in the colours of a turning angular gradient: a soft glow in the
// outer `halo` points and a line just inside it. Which pixels the outline covers, how much, and
// at what angle from the centre is worked out once per size; each frame only looks the colours up
// for the new angle. The outline goes out as a few thin textures along the edges, so a frame
// repaints the edges and not the pane inside them.
class ActivitySweep {
public:
    ActivitySweep(int width, int height, int scale, double cornerRadius, double halo);

    bool fits(int width, int height, int scale) const {
        return width == width_ && height == height_ && scale == scale_;
    }

    // The gradient's stops, evenly spread around the circle; a single colour draws a plain
    // outline. Kept until the colours change.
    void setColours(std::span<const Color> stops);

    // Appends the outline with the gradient's first stop at `startDegrees` (clockwise from the
    // trailing edge), at `opacity`.
    void append(GtkSnapshot* snapshot, double startDegrees, double opacity) const;

    static constexpr double kLineWidth = 1.6;
    static constexpr double kGlowOpacity = 0.22;

private:
    static constexpr int kTurnSteps = 1024;

    // One covered pixel of a region: where it is, its angle in 1/65536 turns, and how much of
    // it the line and the glow cover.
    struct Texel {
        std::uint32_t offset;
        std::uint16_t angle;
        std::uint8_t line;
        std::uint8_t glow;
    };
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::vector<Texel> texels;
    };
    struct Premultiplied {
        float red, green, blue, alpha;
    };

    int width_;
    int height_;
    int scale_;
    std::vector<Region> regions_;
    std::vector<Color> stops_;
    std::array<Premultiplied, kTurnSteps> turn_{};
};

}  // namespace qv
