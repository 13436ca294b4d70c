/*
 * Turns a provider id into a brand mark and a brand mark into a drawable outline. The outlines are
 * stored as SVG path text in a fixed box, and `path` has the parser read them while mapping every
 * point into the target rectangle. The raw names serve both directions, since the reverse lookup
 * compares against `rawValue`.
 */
#include "DesignSystem/BrandMark.h"

#include "DesignSystem/SVGParser.h"

namespace qv {

std::string_view rawValue(BrandMarkID id) {
    switch (id) {
        case BrandMarkID::Openai:
            return "openai";
        case BrandMarkID::Anthropic:
            return "anthropic";
        case BrandMarkID::Gemini:
            return "gemini";
        case BrandMarkID::Deepseek:
            return "deepseek";
        case BrandMarkID::Mistral:
            return "mistral";
        case BrandMarkID::Copilot:
            return "copilot";
        case BrandMarkID::Xai:
            return "xai";
    }
    return "openai";
}

std::optional<BrandMarkID> brandMarkIDFromRawValue(std::string_view text) {
    // Comparison is exact and case-sensitive, and a mark absent from `kAllBrandMarks` cannot be
    // found by name.
    for (auto id : kAllBrandMarks) {
        if (rawValue(id) == text) return id;
    }
    return std::nullopt;
}

// Both special cases must precede the general lookup, which would miss "grok" and accept "xai".
std::optional<BrandMarkID> brandMarkIDFrom(std::string_view providerID) {
    if (providerID == "grok") return BrandMarkID::Xai;
    // The registry has no "xai" provider; its id for that vendor is "grok".
    if (providerID == "xai") return std::nullopt;
    return brandMarkIDFromRawValue(providerID);
}

// Outlines in a 24 x 24 box, y down. Holes run against the outer winding so that a non-zero fill
// leaves them open. Spaces are the only separators.
std::string_view BrandMark::pathData(BrandMarkID id) {
    switch (id) {
        case BrandMarkID::Openai:
            // The circle runs clockwise on screen and the hexagon anticlockwise, which makes the
            // hexagon a hole.
            return "M12 1.5A10.5 10.5 0 1 1 12 22.5a10.5 10.5 0 1 1 0 -21z "
                   "M12 6.5l-4.8 2.75v5.5L12 17.5l4.8 -2.75v-5.5z";
        case BrandMarkID::Anthropic:
            // After `Z` the pen is back at the subpath's start, 6.5 3.5, so `m0.1 10.3` begins the
            // hole at 6.6 13.8.
            return "M13.9 3.5H17.5L24 20.5H20.3Z "
                   "M6.5 3.5H10.3L16.9 20.5H13.2L11.8 16.9H5L3.6 20.5H0Z"
                   "m0.1 10.3h3.6L8.4 8.1Z";
        case BrandMarkID::Gemini:
            return "M12 1Q12.9 11.1 23 12q-10.1 0.9 -11 11Q11.1 12.9 1 12Q11.1 11.1 12 1Z";
        case BrandMarkID::Deepseek:
            return "M2.5 11C2.5 6.5 6.5 4 11 4c4.5 0 8.5 2.8 8.5 7.5s-3.8 8.5 -8.5 8.5"
                   "s-8.5 -4.5 -8.5 -9z "
                   "M18.5 8q3 -1 4 -4t0 5z "
                   "M7 8.7a1.3 1.3 0 1 0 0 2.6a1.3 1.3 0 1 0 0 -2.6z";
        case BrandMarkID::Mistral:
            return "M2 2H6V22H2Z M18 2H22V22H18Z M6 6h4v4h-4z M14 6h4v4h-4z "
                   "M10 10h4v4h-4z";
        case BrandMarkID::Copilot:
            return "M4 10C4 5.5 7.6 3 12 3c4.4 0 8 2.5 8 7v5c0 3.5 -3.6 6 -8 6s-8 -2.5 -8 -6z "
                   "M7.5 9V13.5H10.5V9Z M13.5 9v4.5h3v-4.5z";
        case BrandMarkID::Xai:
            return "M3 3h4.2L21 21h-4.2Z M16.8 3H21l-7 8.3 -2.1 -2.5Z "
                   "M3 21l7 -8.3 2.1 2.5L7.2 21Z";
    }
    return "";
}

// The axes scale separately, so a rectangle that is not square stretches the mark. For one of 48 x
// 24 at (10, 5), the scales are 2 and 1, and the box's centre (12, 12) lands at (34, 17).
DrawingPath BrandMark::path(Rect rect) const {
    const double sx = rect.width / 24;
    const double sy = rect.height / 24;
    return SVGParser::drawingPath(pathData(id), [&](Point p) {
        return Point{rect.minX() + p.x * sx, rect.minY() + p.y * sy};
    });
}

}  // namespace qv
