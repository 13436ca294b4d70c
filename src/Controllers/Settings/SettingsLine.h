#pragma once

#include <optional>
#include <string>

#include "DesignSystem/Theme.h"

namespace qv {

// What a settings status line or note shows: its text (outside text included, shown verbatim),
// the symbol before it and the colour of both. A status line always has a symbol.
struct SettingsLine {
    std::string text;
    std::optional<std::string> symbol;
    ThemeToken tint = ThemeToken::SecondaryText;

    bool operator==(const SettingsLine&) const = default;
};

}  // namespace qv
