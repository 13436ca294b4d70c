#pragma once

#include <string>

#include "DesignSystem/Theme.h"

namespace qv {

// The named colours derived from the token table for one appearance: "@qv_<token>" for every
// token and the accent of the stock widgets. The rules that use them are in resources/design.
class ThemeCss {
public:
    ThemeCss() = delete;

    static std::string build(Appearance appearance);
    // "@qv_accent", the CSS reference of a token.
    static std::string colorName(ThemeToken token);
};

}  // namespace qv
