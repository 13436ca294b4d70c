/*
 * Splits the available width between chat and preview, as a mode and two widths. layout chooses
 * the mode and, in the split alone, asks chatWidth, which passes the stored or the automatic width
 * through clampChat. Nothing is remembered between calls.
 */
#include "Controllers/Chat/WorkspaceLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

double WorkspaceMetrics::clampChat(double width, double available) {
    // The outer max keeps upper from falling below the minimum chat width, so on a narrow screen
    // the chat keeps its minimum and the preview gives way.
    const double upper = std::max(kMinimumChat, available - kMinimumPreview - kSplitterWidth);
    // A width that is not a number would survive std::max; it means "as narrow as allowed".
    const double candidate = std::isfinite(width) ? std::max(width, kMinimumChat) : kMinimumChat;
    return std::min(upper, candidate);
}

double WorkspaceMetrics::chatWidth(double available, double stored) {
    if (std::isfinite(stored) && stored > 0) {
        return clampChat(stored, available);
    }
    const double upper = available - kMinimumPreview - kSplitterWidth;
    const double automatic = std::min(std::max(kAutomaticShare * available, kMinimumChat),
                                      std::max(kMinimumChat, upper));
    return clampChat(automatic, available);
}

WorkspaceLayout WorkspaceMetrics::layout(double available, bool showsPreview, double stored) {
    WorkspaceLayout layout;
    if (showsPreview && available < kPreviewOnlyBelow) {
        layout.mode = WorkspaceMode::PreviewOnly;
        layout.previewWidth = available;
    } else if (showsPreview) {
        layout.mode = WorkspaceMode::Split;
        layout.chatWidth = chatWidth(available, stored);
        layout.previewWidth = std::max(0.0, available - layout.chatWidth - kSplitterWidth);
    } else {
        layout.mode = WorkspaceMode::ChatOnly;
        layout.chatWidth = available;
    }
    return layout;
}

std::string WorkspaceMetrics::valueText(double chatWidth) {
    // Converting NaN or infinity to an integer is undefined, so both become 0; 412.9 gives "412
    // points".
    const double whole = std::isfinite(chatWidth) ? std::trunc(chatWidth) : 0;
    return std::to_string(static_cast<std::int64_t>(whole)) + " points";
}

}  // namespace qv
