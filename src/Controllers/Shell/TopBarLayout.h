#pragma once

#include "DesignSystem/TopBarMetrics.h"

namespace qv {

// What the top bar shows at a width: a pure function of the shell width and whether the agent
// destination (the only one with layout controls) is shown. The bar re-applies it only when the
// value changes, not on every resize.
struct TopBarLayout {
    enum class Centre { DestinationRow, DestinationSelector };
    enum class ViewControls { None, Toggle, Group };

    int height = 68;
    bool wordmark = false;
    Centre centre = Centre::DestinationRow;
    bool statusLabel = true;
    ViewControls viewControls = ViewControls::None;
    bool primaryLabel = false;
    // The width class, which the project and model controls size themselves by.
    TopBarMetrics::Density density = TopBarMetrics::Density::Spacious;

    static constexpr double kPrimaryLabelWidth = 1320;

    static TopBarLayout forWidth(double width, bool agentDestination);
    // An unmeasured shell (width 0 or less) is laid out as 1440 wide.
    static double effectiveWidth(double measured) { return measured > 0 ? measured : 1440; }

    bool operator==(const TopBarLayout&) const = default;
};

}  // namespace qv
