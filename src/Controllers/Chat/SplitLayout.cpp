/*
 * Turns the width of the agent screen and a stored chat width into a mode and the two pane widths.
 * layout picks the mode; only the split goes on through chatWidth to clampChat. No state is kept,
 * so equal arguments give equal results.
 */
#include "Controllers/Chat/SplitLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

double SplitMetrics::clampChat(double width, double available) {
    // At 1000 points the chat may grow to 1000 - 520 - 8 = 472; at 800 the remainder of 272 gives
    // way to the minimum of 360.
    const double upper = std::max(kMinimumChat, available - kMinimumPreview - kSplitterWidth);
    // A width that is not a number would survive std::max; it means "as narrow as allowed".
    const double candidate = std::isfinite(width) ? std::max(width, kMinimumChat) : kMinimumChat;
    return std::min(upper, candidate);
}

double SplitMetrics::chatWidth(double available, double stored) {
    if (std::isfinite(stored) && stored > 0) {
        return clampChat(stored, available);
    }
    const double upper = available - kMinimumPreview - kSplitterWidth;
    // At 1000 points the share is 380; at 936 it is 355.68, so the minimum of 360 applies.
    const double automatic = std::min(std::max(kAutomaticShare * available, kMinimumChat),
                                      std::max(kMinimumChat, upper));
    return clampChat(automatic, available);
}

SplitLayout SplitMetrics::layout(double available, bool showsPreview, double stored) {
    SplitLayout layout;
    if (showsPreview && available < kPreviewOnlyBelow) {
        layout.mode = SplitMode::PreviewOnly;
        layout.previewWidth = available;
    } else if (showsPreview) {
        layout.mode = SplitMode::Split;
        layout.chatWidth = chatWidth(available, stored);
        layout.previewWidth = std::max(0.0, available - layout.chatWidth - kSplitterWidth);
    } else {
        layout.mode = SplitMode::ChatOnly;
        layout.chatWidth = available;
    }
    return layout;
}

std::string SplitMetrics::valueText(double chatWidth) {
    const double whole = std::isfinite(chatWidth) ? std::trunc(chatWidth) : 0;
    return std::to_string(static_cast<std::int64_t>(whole)) + " points";
}

}  // namespace qv
