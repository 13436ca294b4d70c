/*
 * Computes a popover's width, left edge and list height limit from its kind and the shell's size.
 * A shell size of zero or less counts as not measured yet and gets a fixed answer instead of a
 * computed one.
 */
#include "Controllers/Shell/PopoverPlacement.h"

#include <algorithm>

namespace qv::popover_placement {

double width(TopBarPopoverKind kind) {
    switch (kind) {
        case TopBarPopoverKind::Project:
            return 280;
        case TopBarPopoverKind::Navigation:
            return 236;
        case TopBarPopoverKind::Model:
            return 320;
        case TopBarPopoverKind::Status:
            return 288;
        case TopBarPopoverKind::Overflow:
            return 272;
    }
    return 280;
}

double clampedX(TopBarPopoverKind kind, double triggerMinX, double shellWidth) {
    const double w = width(kind);
    const double shell = shellWidth > 0 ? shellWidth : w + 2 * kMargin;
    // A Model popover (320) in a shell of 1000 may start at 666 at most, so a trigger at 800 gives
    // 666 and one at 5 gives 14. Below a shell width of 348 the right limit falls under the
    // margin, and the left margin wins.
    return std::min(std::max(kMargin, triggerMinX), std::max(kMargin, shell - w - kMargin));
}

std::optional<double> maxHeight(TopBarPopoverKind kind, double shellHeight) {
    const double available = shellHeight - 90;
    switch (kind) {
        case TopBarPopoverKind::Project:
            if (shellHeight <= 0) return 324;
            if (available < 160) return 140;
            // A shell of 400 leaves 310, so the list gets 214; one of 600 would give 414 and is
            // held to 324.
            return std::clamp(available - 96, 140.0, 324.0);
        case TopBarPopoverKind::Model:
            if (shellHeight <= 0) return 456;
            if (available < 160) return 180;
            return std::clamp(available - 24, 180.0, 456.0);
        case TopBarPopoverKind::Status:
            if (shellHeight <= 0) return 160;
            if (available < 160) return 110;
            // Capping the space at 300 first limits the result to 160; a shell of 350 gives 120.
            return std::max(std::min(available, 300.0) - 140, 110.0);
        case TopBarPopoverKind::Navigation:
        case TopBarPopoverKind::Overflow:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qv::popover_placement
