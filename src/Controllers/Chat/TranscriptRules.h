#pragma once

#include <string>
#include <vector>

#include "Models/ToolEvent.h"

namespace qv {

// When the transcript follows its newest row, and what counts as a change worth following.
namespace transcript_rules {

// Padding above the first and below the last row of the transcript.
inline constexpr double kContentPadding = 20;
// How far above the visible bottom the end of the transcript may be and still be followed.
inline constexpr double kNearBottomSlack = 96;
// Rows laid out before the first frame (about a view's worth), rows built soon after it,
// newest first, and built at a time when scrolling up.
inline constexpr int kFirstRows = 8;
inline constexpr int kInitialRows = 30;
inline constexpr int kPageRows = 10;

// `bottomEdge` is the end of the transcript measured from the top of the visible area; 0
// means nothing was measured yet.
bool isNearBottom(double bottomEdge, double viewportHeight);
// `topMarker` is the top of the content measured the same way (20 when at the top).
bool isScrolledUnder(double topMarker);

// One key per event: its id in upper case, "-", its status; a change of the list of keys is
// an event added, removed or changing status.
std::vector<std::string> toolEventKeys(const std::vector<ToolEvent>& events);

}  // namespace transcript_rules

}  // namespace qv
