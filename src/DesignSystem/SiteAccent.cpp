#include "DesignSystem/SiteAccent.h"

#include <functional>

namespace qv {

std::size_t SiteAccent::paletteIndex(std::string_view name) {
    // std::size_t is unsigned, so the magnitude step of a signed hash is not needed.
    return std::hash<std::string_view>{}(name) % accentPalette.size();
}

AdaptiveColor SiteAccent::color(std::string_view name,
                                const std::optional<std::string>& accentHex) {
    if (accentHex) {
        if (auto picked = Color::fromHex(*accentHex)) return AdaptiveColor{*picked, *picked};
    }
    if (auto automatic = Color::fromHex(accentPalette[paletteIndex(name)])) {
        return AdaptiveColor{*automatic, *automatic};
    }
    return Theme::adaptive(Theme::accent);
}

}  // namespace qv
