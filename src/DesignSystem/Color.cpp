#include "DesignSystem/Color.h"

#include <array>
#include <charconv>

namespace qv {
namespace {

// Unicode white space as the trimming rule counts it, in UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {" ",
                                                          "\t",
                                                          "\n",
                                                          "\v",
                                                          "\f",
                                                          "\r",
                                                          "\xC2\x85",
                                                          "\xC2\xA0",
                                                          "\xE1\x9A\x80",
                                                          "\xE2\x80\x80",
                                                          "\xE2\x80\x81",
                                                          "\xE2\x80\x82",
                                                          "\xE2\x80\x83",
                                                          "\xE2\x80\x84",
                                                          "\xE2\x80\x85",
                                                          "\xE2\x80\x86",
                                                          "\xE2\x80\x87",
                                                          "\xE2\x80\x88",
                                                          "\xE2\x80\x89",
                                                          "\xE2\x80\x8A",
                                                          "\xE2\x80\xA8",
                                                          "\xE2\x80\xA9",
                                                          "\xE2\x80\xAF",
                                                          "\xE2\x81\x9F",
                                                          "\xE3\x80\x80"};

std::string_view trimWhiteSpace(std::string_view text) {
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        for (std::string_view space : kWhiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendNumber(std::string& out, double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec == std::errc{}) out.append(buffer.data(), end);
}

}  // namespace

std::optional<Color> Color::fromHex(std::string_view text) {
    text = trimWhiteSpace(text);
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Every character is checked by hand: the library number parsers accept signs, "0x" and spaces.
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    if (text.size() == 6) return Color::rgb(static_cast<std::uint32_t>(value));
    return Color::rgb(static_cast<std::uint32_t>(value >> 8),
                      static_cast<double>(value & 0xFF) / 255.0);
}

std::string Color::css() const {
    std::string out = "rgba(";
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
