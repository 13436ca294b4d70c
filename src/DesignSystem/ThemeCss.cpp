#include "DesignSystem/ThemeCss.h"

#include "DesignSystem/SiteAccent.h"

namespace qv {

std::string ThemeCss::colorName(ThemeToken token) {
    return "@qv_" + std::string(Theme::entry(token).cssName);
}

std::span<const ThemeCss::StockColor> ThemeCss::stockSurfaces() {
    static constexpr StockColor kStock[] = {
        {"window_bg_color", Theme::canvas},           {"window_fg_color", Theme::textPrimary},
        {"view_bg_color", Theme::elevatedSurface},    {"view_fg_color", Theme::textPrimary},
        {"card_bg_color", Theme::elevatedSurface},    {"card_fg_color", Theme::textPrimary},
        {"dialog_bg_color", Theme::elevatedSurface},  {"dialog_fg_color", Theme::textPrimary},
        {"popover_bg_color", Theme::elevatedSurface}, {"popover_fg_color", Theme::textPrimary},
        {"headerbar_bg_color", Theme::chromeSurface}, {"headerbar_fg_color", Theme::textPrimary},
    };
    return kStock;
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
    css += "@define-color accent_bg_color " + colorName(Theme::accentFill) + ";\n";
    css += "@define-color accent_fg_color " + colorName(Theme::textInverse) + ";\n";
    // Sheets, dialogs, popovers and stock views sit on our surfaces, so that every window of the
    // program shares one surface scale instead of the stock theme's greys.
    for (const auto& [stock, token] : stockSurfaces()) {
        css += "@define-color " + std::string(stock) + " " + colorName(token) + ";\n";
    }
    // The sites' accent palette, for the add-site sheet's swatches: the colours live here once.
    for (std::size_t i = 0; i < SiteAccent::accentPalette.size(); ++i) {
        css += "@define-color qv_site_accent_" + std::to_string(i) + " " +
               std::string(SiteAccent::accentPalette[i]) + ";\n";
    }
    return css;
}

}  // namespace qv
