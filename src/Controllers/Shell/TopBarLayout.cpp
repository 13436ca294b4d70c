/*
 * Builds the layout from one width: TopBarMetrics supplies the height, wordmark and density, and
 * the other fields come from comparing the width with thresholds.
 */
#include "Controllers/Shell/TopBarLayout.h"

namespace qv {

TopBarLayout TopBarLayout::forWidth(double width, bool agentDestination) {
    const TopBarMetrics metrics{width};
    TopBarLayout layout;
    layout.height = static_cast<int>(metrics.height());
    layout.wordmark = metrics.showsWordmark();
    layout.density = metrics.density();
    layout.centre = width >= TopBarMetrics::standardWidth ? Centre::DestinationRow
                                                          : Centre::DestinationSelector;
    layout.statusLabel = width >= TopBarMetrics::tightWidth;
    // Other destinations keep the default None, as does the agent's below reducedWidth.
    if (agentDestination) {
        if (width >= TopBarMetrics::standardWidth) {
            layout.viewControls = ViewControls::Group;
        } else if (width >= TopBarMetrics::reducedWidth) {
            layout.viewControls = ViewControls::Toggle;
        }
    }
    // The bound is inclusive: 1320 shows the label, 1319 does not.
    layout.primaryLabel = width >= kPrimaryLabelWidth;
    return layout;
}

}  // namespace qv
