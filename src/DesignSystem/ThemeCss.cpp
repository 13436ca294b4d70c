#include "DesignSystem/ThemeCss.h"

#include <array>
#include <charconv>

#include "DesignSystem/CardStyle.h"

namespace qv {
namespace {

std::string number(double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

std::string shadowLayers(const std::array<ShadowLayer, 2>& layers) {
    std::string out;
    for (const ShadowLayer& layer : layers) {
        if (!out.empty()) out += ", ";
        out += number(layer.offsetX) + "px " + number(layer.offsetY) + "px " +
               number(layer.radius * CardStyle::cssBlurPerRadius) + "px " +
               ThemeCss::colorName(layer.color);
    }
    return out;
}

}  // namespace

std::string ThemeCss::colorName(ThemeToken token) {
    return "@qv_" + std::string(Theme::entry(token).cssName);
}

std::string ThemeCss::build(Appearance appearance) {
    std::string css;
    css.reserve(8192);
    for (const ThemeTokenEntry& entry : Theme::tokens()) {
        css += "@define-color qv_" + std::string(entry.cssName) + " " +
               entry.color.resolve(appearance).css() + ";\n";
    }

    // Stock widgets (switches, selections, suggested buttons) take the same accent as ours.
    css += "@define-color accent_color " + colorName(Theme::accent) + ";\n";
    css += "@define-color accent_bg_color " + colorName(Theme::accent) + ";\n";
    css += "@define-color accent_fg_color " + colorName(Theme::textInverse) + ";\n";

    // The border is an inset shadow so that it stays inside the card and adds nothing to its size.
    std::string border =
        "inset 0 0 0 " + number(CardStyle::borderWidth) + "px " + colorName(CardStyle::border);
    css += ".qv-card {\n  background-color: " + colorName(CardStyle::surface) +
           ";\n  border-radius: " + number(CardStyle::cornerRadius) +
           "px;\n  box-shadow: " + border + ", " + shadowLayers(CardStyle::resting) + ";\n}\n";
    css += ".qv-card.qv-raised {\n  box-shadow: " + border + ", " +
           shadowLayers(CardStyle::raised) + ";\n}\n";
    css += ".qv-elevation {\n  box-shadow: " + shadowLayers(CardStyle::resting) + ";\n}\n";
    css += ".qv-elevation.qv-raised {\n  box-shadow: " + shadowLayers(CardStyle::raised) + ";\n}\n";
    return css;
}

}  // namespace qv
