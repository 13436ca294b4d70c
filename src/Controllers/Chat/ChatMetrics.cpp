/*
 * Turns a pane width into the padding, rail and bubble widths, cleaning it through fromPaneWidth
 * so that a negative or non-finite width counts as 0.
 */
#include "Controllers/Chat/ChatMetrics.h"

#include <algorithm>
#include <cmath>

namespace qv {

ChatPaneMetrics ChatPaneMetrics::fromPaneWidth(double paneWidth) {
    return ChatPaneMetrics{std::isfinite(paneWidth) && paneWidth >= 0 ? paneWidth : 0};
}

double ChatMetrics::sidePadding(double width) {
    const double w = ChatPaneMetrics::fromPaneWidth(width).width;
    // 1000 gives 24; below about 833 the 20 floor holds, and from 1500 the 36 cap.
    return std::min(std::max(0.024 * w, 20.0), 36.0);
}

bool ChatMetrics::showsRail(double paneWidth, bool hasLiveEvents, bool hasPendingChanges) {
    return paneWidth >= kRailFrom && (hasLiveEvents || hasPendingChanges);
}

double ChatMetrics::railWidth(double width) {
    const double w = ChatPaneMetrics::fromPaneWidth(width).width;
    return std::min(std::max(0.23 * w, 300.0), 340.0);
}

double ChatMetrics::userMaxWidth(std::optional<ChatPaneMetrics> metrics) {
    constexpr double kCap = 820;
    if (!metrics) {
        return kCap;
    }
    const double w = metrics->width;
    const double column = w - 2 * sidePadding(w);
    if (std::isfinite(column) && column > 0) {
        return std::min(0.72 * column, kCap);
    }
    // Padding takes at least 40, so a pane of 40 or less has no column and gets 590.4.
    return 0.72 * kCap;
}

}  // namespace qv
