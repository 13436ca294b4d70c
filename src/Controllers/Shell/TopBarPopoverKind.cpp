/*
 * Gives each popover kind a fixed text and finds the kind again by comparing against those same
 * texts, so the two directions cannot disagree.
 */
#include "Controllers/Shell/TopBarPopoverKind.h"

namespace qv {

std::string_view rawValue(TopBarPopoverKind kind) {
    switch (kind) {
        case TopBarPopoverKind::Project:
            return "project";
        case TopBarPopoverKind::Navigation:
            return "navigation";
        case TopBarPopoverKind::Model:
            return "model";
        case TopBarPopoverKind::Status:
            return "status";
        case TopBarPopoverKind::Overflow:
            return "overflow";
    }
    return "project";
}

std::optional<TopBarPopoverKind> popoverKindFromRawValue(std::string_view text) {
    // The match is case-sensitive, and a kind left out of kAllPopoverKinds would never be found.
    for (auto kind : kAllPopoverKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

}  // namespace qv
