#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "DesignSystem/FontChoice.h"

namespace qv {

// A style of text in the app font: one CSS class that sets the family, the size and the weight,
// so that no label sets its type in code. The rules are built with the token CSS, because the
// family is only known once the installed fonts have been looked at.
struct TextStyle {
    std::string_view cssClass;
    // In CSS pixels, the logical pixels that Typography's points are.
    double size;
    FontWeight weight;

    static std::span<const TextStyle> all();
    // The rules of every style in `family`; without one, in the toolkit's own font.
    static std::string css(const std::optional<std::string>& family);
};

}  // namespace qv
