#pragma once

#include <optional>

#include "Controllers/Shell/TopBarPopoverKind.h"

namespace qv {

// Where the popover layer puts a popover under its trigger, in shell coordinates (points).
namespace popover_placement {

inline constexpr double kMargin = 14;
inline constexpr double kGapBelowTrigger = 8;

double width(TopBarPopoverKind kind);
// The popover's left edge: at the trigger's left edge, kept 14 points inside the shell; an
// unmeasured shell (width 0 or less) counts as exactly wide enough.
double clampedX(TopBarPopoverKind kind, double triggerMinX, double shellWidth);
// The height limit of the popover's list; none for the navigation and overflow popovers.
std::optional<double> maxHeight(TopBarPopoverKind kind, double shellHeight);

}  // namespace popover_placement

}  // namespace qv
