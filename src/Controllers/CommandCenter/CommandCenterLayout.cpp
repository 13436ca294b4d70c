/*
 * Turns a width into the dashboard's page padding and column counts, with an unusable width
 * counted as 0 and so given the narrowest layout.
 */
#include "Controllers/CommandCenter/CommandCenterLayout.h"

#include <algorithm>
#include <cmath>

namespace qv::command_center_layout {
namespace {

double usable(double width) { return std::isfinite(width) && width > 0 ? width : 0; }

}  // namespace

double pagePadding(double width) { return std::clamp(0.024 * usable(width), 20.0, 36.0); }

int pagePaddingPoints(double width) { return static_cast<int>(std::lround(pagePadding(width))); }

CommandCenterColumns columnsForContentWidth(double contentWidth) {
    // The padding at width 0 is the minimum, 20, so content 800 wide is treated as a page of 840
    // and gets four stat columns.
    return columns(usable(contentWidth) + 2 * pagePaddingPoints(0));
}

CommandCenterColumns columns(double width) {
    const double w = usable(width);
    CommandCenterColumns c;
    c.stats = w >= 840 ? 4 : w >= 560 ? 2 : 1;
    c.quickActions = w >= 760 ? 5 : w >= 560 ? 3 : w >= 380 ? 2 : 1;
    c.suggestions = w >= 840 ? 4 : w >= 480 ? 2 : 1;
    return c;
}

}  // namespace qv::command_center_layout
