#include "DesignSystem/ThemeCss.h"

namespace qv {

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
    return css;
}

}  // namespace qv
