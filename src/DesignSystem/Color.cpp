/*
 * Reads hexadecimal text into a colour and writes a colour out as CSS or as short log text, with
 * the opacity as the only fractional number.
 */
#include "DesignSystem/Color.h"

#include <array>
#include <charconv>

#include "Platform/Core/Text.h"

namespace qv {
namespace {

using text::appendNumber;

}  // namespace

std::optional<Color> Color::fromHex(std::string_view text) {
    // The view is redirected to this local string, which therefore has to outlive the parsing
    // below.
    std::string trimmed = text::trim(text);
    text = trimmed;
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Every character is checked by hand: the library number parsers accept signs, "0x" and spaces.
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = text::hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    if (text.size() == 6) return Color::rgb(static_cast<std::uint32_t>(value));
    // The low byte is the opacity: 5368E880 gives the colour 0x5368E8 with 128 / 255, about 0.502.
    return Color::rgb(static_cast<std::uint32_t>(value >> 8),
                      static_cast<double>(value & 0xFF) / 255.0);
}

std::string Color::css() const {
    std::string out = "rgba(";
    // to_string promotes the channel bytes to int, so 83 is written as digits and not as a
    // character.
    out += std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + ",";
    appendNumber(out, alpha);
    out += ")";
    return out;
}

std::string Color::description() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (std::uint8_t channel : {red, green, blue}) {
        out += kDigits[channel >> 4];
        out += kDigits[channel & 0xF];
    }
    if (alpha != 1.0) {
        out += " at ";
        appendNumber(out, alpha);
    }
    return out;
}

}  // namespace qv
