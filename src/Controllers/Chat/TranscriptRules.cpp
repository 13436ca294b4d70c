#include "Controllers/Chat/TranscriptRules.h"

namespace qv {

bool TranscriptRules::isNearBottom(double bottomEdge, double viewportHeight) {
    return bottomEdge <= viewportHeight + kNearBottomSlack || bottomEdge == 0;
}

bool TranscriptRules::isScrolledUnder(double topMarker) { return topMarker < -2; }

std::vector<std::string> TranscriptRules::toolEventKeys(const std::vector<ToolEvent>& events) {
    std::vector<std::string> keys;
    keys.reserve(events.size());
    for (const ToolEvent& event : events) {
        keys.push_back(event.id.str() + "-" + std::string(rawValue(event.status)));
    }
    return keys;
}

}  // namespace qv
