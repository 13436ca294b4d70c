/*
 * Holds the fixed table of text styles and writes it out as CSS, one class rule per row. The rules
 * are generated by walking the table, so a new row gets its rule without any other change here.
 */
#include "DesignSystem/TextStyle.h"

#include <array>
#include <charconv>

namespace qv {

std::span<const TextStyle> TextStyle::all() {
    // Static, because the returned span only points at the rows. They are ordered by size, then by
    // weight within a size.
    static constexpr TextStyle kStyles[] = {
        {"qv-type-caption", 10, FontWeight::Regular},
        {"qv-type-tag", 10.5, FontWeight::Semibold},
        {"qv-type-footnote", 11, FontWeight::Regular},
        {"qv-type-label", 11, FontWeight::Semibold},
        {"qv-type-greeting", 11.5, FontWeight::Semibold},
        {"qv-type-detail", 12, FontWeight::Regular},
        {"qv-type-control-small", 12, FontWeight::Medium},
        {"qv-type-subheading", 12, FontWeight::Semibold},
        {"qv-type-body", 13, FontWeight::Regular},
        {"qv-type-control", 13, FontWeight::Medium},
        {"qv-type-heading", 13, FontWeight::Semibold},
        {"qv-type-intro", 13.5, FontWeight::Regular},
        {"qv-type-wordmark", 14, FontWeight::Semibold},
        {"qv-type-title", 17, FontWeight::Bold},
        {"qv-type-display", 21, FontWeight::Bold},
    };
    return kStyles;
}

namespace {

// to_chars writes a point in every locale, where a comma would break the rule: 10.5 gives "10.5"
// and 13 gives "13".
std::string cssNumber(double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc{} ? std::string(buffer.data(), end) : "0";
}

// A CSS string: the family names are ours, but a quote or backslash must not end it early.
std::string cssString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // A backslash goes before the character, so a name like A"B becomes "A\"B".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string TextStyle::css(const std::optional<std::string>& family) {
    std::string out;
    for (const TextStyle& style : all()) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely on `"." + std::string(...)`.
        out += '.';
        out += style.cssClass;
        out += " {";
        // Without a family the property is left out, not set to an empty name, so the font comes
        // from whatever else applies to the label. The tag style then begins ".qv-type-tag {
        // font-size: 10.5px;".
        if (family) {
            out += " font-family: ";
            out += cssString(*family);
            out += ';';
        }
        out += " font-size: ";
        out += cssNumber(style.size);
        out += "px; font-weight: ";
        out += std::to_string(FontChoice::numericWeight(style.weight));
        out += "; }\n";
    }
    return out;
}

}  // namespace qv
