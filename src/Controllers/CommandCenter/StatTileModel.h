#pragma once

#include <optional>
#include <string>

#include "DesignSystem/BrandMarkID.h"
#include "DesignSystem/Theme.h"

namespace qv {

// What one figure tile of the dashboard shows; the view builds a StatTile from it.
struct StatTileModel {
    std::string title;
    std::string value;
    std::string systemImage;
    ThemeToken tint = ThemeToken::Accent;
    std::optional<BrandMarkID> brandID;
    bool compact = false;
    std::optional<std::string> caption;

    bool operator==(const StatTileModel&) const = default;
};

}  // namespace qv
