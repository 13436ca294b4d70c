#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Theme.h"
#include "Models/SiteWorkspace.h"

namespace qv {

// The colour that tells connected sites apart: the one the user picked, else one of a fixed palette
// chosen by the site's name.
struct SiteAccent {
    SiteAccent() = delete;

    static constexpr std::array<std::string_view, 10> accentPalette{
        "#33B8C7", "#5A66EA", "#34C759", "#FF9F0A", "#FF453A",
        "#BF5AF2", "#FF375F", "#64D2FF", "#FFD60A", "#AC8E68"};
    // What each palette colour is called where a person reads or hears it, in palette order.
    static constexpr std::array<std::string_view, 10> accentNames{
        "Teal", "Indigo", "Green", "Orange", "Red", "Purple", "Pink", "Cyan", "Yellow", "Brown"};

    // A site's colour from its name and stored accent text. Never fails; the same in both
    // appearances except for the last-resort fallback, which is the theme accent.
    static AdaptiveColor color(std::string_view name, const std::optional<std::string>& accentHex);
    // The colour of a site record: its stored accent, else the palette colour of its name.
    static AdaptiveColor accentColor(const SiteWorkspace& site) {
        return color(site.name, site.accentHex);
    }

    // The palette slot of a name. The hash is fixed for the whole run, so every view shows one
    // colour per site, but it need not be the same in the next run.
    static std::size_t paletteIndex(std::string_view name);
};

}  // namespace qv
