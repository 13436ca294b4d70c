#pragma once

#include <string>

#include "DesignSystem/Theme.h"

namespace qv {

// The CSS derived from the token table for one appearance: a named colour "@qv_<token>" for every
// token, the accent of the stock widgets, and the card and elevation classes.
class ThemeCss {
public:
    ThemeCss() = delete;

    static std::string build(Appearance appearance);
    // "@qv_accent", the CSS reference of a token.
    static std::string colorName(ThemeToken token);
};

}  // namespace qv
