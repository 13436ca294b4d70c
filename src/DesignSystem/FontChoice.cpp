/*
 * Turns weights, sizes and widths into the normal forms that font lookup and measuring share.
 */
#include "DesignSystem/FontChoice.h"

#include <charconv>
#include <cmath>

namespace qv {

int FontChoice::numericWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::UltraLight:
        case FontWeight::Thin:
        case FontWeight::Light:
        case FontWeight::Medium:
        case FontWeight::Semibold:
        case FontWeight::Bold:
        case FontWeight::Heavy:
        case FontWeight::Black:
            return static_cast<int>(weight);
        case FontWeight::Regular:
            break;
    }
    // A custom weight such as 450 ends here as 400, so it also shares Regular's cache key.
    return static_cast<int>(FontWeight::Regular);
}

std::string FontChoice::cacheKey(std::string_view family, double size, FontWeight weight) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), size);
    std::string sizeText = ec == std::errc{} ? std::string(buffer.data(), end) : "0.0";
    // A whole size prints as "13" and becomes "13.0"; exponent forms, infinities and NaN stay as
    // printed.
    if (std::isfinite(size) && sizeText.find_first_of(".e") == std::string::npos) sizeText += ".0";

    std::string key(family);
    key += '|';
    key += sizeText;
    key += '|';
    key += std::to_string(numericWeight(weight));
    return key;
}

// 12.1 gives 13, while zero, negative and NaN widths give 0 because the comparison fails.
double FontChoice::wholePoints(double width) { return width > 0 ? std::ceil(width) : 0; }

}  // namespace qv
