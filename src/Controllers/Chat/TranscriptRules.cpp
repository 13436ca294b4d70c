/*
 * Decides from measured positions whether the transcript still follows its end, and turns tool
 * events into comparable keys.
 */
#include "Controllers/Chat/TranscriptRules.h"

namespace qv {

bool transcript_rules::isNearBottom(double bottomEdge, double viewportHeight) {
    // In a 600-point viewport a bottom edge of 696 still counts, 697 does not.
    return bottomEdge <= viewportHeight + kNearBottomSlack || bottomEdge == 0;
}

bool transcript_rules::isScrolledUnder(double topMarker) { return topMarker < -2; }

std::vector<std::string> transcript_rules::toolEventKeys(const std::vector<ToolEvent>& events) {
    std::vector<std::string> keys;
    keys.reserve(events.size());
    for (const ToolEvent& event : events) {
        keys.push_back(event.id.str() + "-" + std::string(rawValue(event.status)));
    }
    return keys;
}

}  // namespace qv
