#pragma once

#include <array>

#include "DesignSystem/Theme.h"

namespace qv {

struct ShadowLayer {
    ThemeToken color;
    double radius;   // blur radius in points
    double offsetX;  // points
    double offsetY;  // points, positive downwards
};

// The one card look of the application: a padded elevated surface with a hairline inner border
// and a soft two-layer shadow.
struct CardStyle {
    CardStyle() = delete;
    static constexpr double cornerRadius = 13;
    static constexpr double borderWidth = 1;
    static constexpr ThemeToken surface = Theme::elevatedSurface;
    static constexpr ThemeToken border = Theme::borderSubtle;
    // Callers pass this padding as a rule, and the dense one for lists of rows.
    static constexpr int padding = 16;
    static constexpr int densePadding = 8;

    // The ambient layer first (closest to the view), the key layer outside it.
    static constexpr std::array<ShadowLayer, 2> resting{{
        {Theme::Shadow::ambient, 1.5, 0, 1},
        {Theme::Shadow::key, 12, 0, 5},
    }};
    static constexpr std::array<ShadowLayer, 2> raised{{
        {Theme::Shadow::ambientRaised, 2, 0, 1},
        {Theme::Shadow::keyRaised, 18, 0, 8},
    }};

    // A shadow radius spreads about half as far as a CSS blur length, so CSS gets twice the radius.
    static constexpr double cssBlurPerRadius = 2;

    static constexpr const std::array<ShadowLayer, 2>& elevation(bool isRaised) {
        return isRaised ? raised : resting;
    }
};

}  // namespace qv
