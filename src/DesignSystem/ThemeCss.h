#pragma once

#include <span>
#include <string>
#include <string_view>

#include "DesignSystem/Theme.h"

namespace qv {

// The named colours derived from the token table for one appearance: "@qv_<token>" for every
// token and the accent of the stock widgets. The rules that use them are in resources/design.
class ThemeCss {
public:
    ThemeCss() = delete;

    static std::string build(Appearance appearance);
    // A stock theme's named colour and the token that stands for it.
    struct StockColor {
        std::string_view name;
        ThemeToken token;
    };
    // The stock theme's surface and text colours, each given one of our tokens.
    static std::span<const StockColor> stockSurfaces();
    // "@qv_accent", the CSS reference of a token.
    static std::string colorName(ThemeToken token);
};

}  // namespace qv
