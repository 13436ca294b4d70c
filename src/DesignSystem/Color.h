#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// An sRGB colour: three channel bytes and an opacity between 0 and 1. Design colours are written as
// bytes so that the CSS we generate and the cairo drawing agree to the last bit.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    double alpha = 1.0;

    // 0xRRGGBB with an optional opacity.
    static constexpr Color rgb(std::uint32_t hex, double opacity = 1.0) {
        return Color{static_cast<std::uint8_t>((hex >> 16) & 0xFF),
                     static_cast<std::uint8_t>((hex >> 8) & 0xFF),
                     static_cast<std::uint8_t>(hex & 0xFF), opacity};
    }

    // Accepts an optional leading "#" and exactly 6 (RRGGBB) or 8 (RRGGBBAA) hexadecimal digits,
    // with white space around the text ignored. Anything else gives none.
    static std::optional<Color> fromHex(std::string_view text);

    constexpr double redFraction() const { return red / 255.0; }
    constexpr double greenFraction() const { return green / 255.0; }
    constexpr double blueFraction() const { return blue / 255.0; }

    // "rgba(83,104,232,0.28)", independent of the C locale.
    std::string css() const;
    // "#5368E8", or "#5368E8 at 0.28" when not opaque; for logs and test messages.
    std::string description() const;

    constexpr bool operator==(const Color&) const = default;
};

}  // namespace qv
