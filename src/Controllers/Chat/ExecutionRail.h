#pragma once

#include <string>
#include <vector>

#include "Models/AgentState.h"
#include "Models/PendingChange.h"
#include "Models/ToolEvent.h"

namespace qv {

// What the execution rail lists, derived afresh from the engine's values on every update.
struct ExecutionRail {
    ExecutionRail() = delete;

    enum class Trailing { None, Progress, Badge };

    static std::vector<ToolEvent> running(const std::vector<ToolEvent>& events);
    static std::vector<ToolEvent> finished(const std::vector<ToolEvent>& events);
    // One change per path (exact text), the first staged one, in order of first appearance.
    static std::vector<PendingChange> touchedFiles(const std::vector<PendingChange>& changes);
    // The count of every pending change wins over progress; an idle run shows nothing.
    static Trailing trailing(const std::vector<PendingChange>& changes, AgentState state);
    // "3 changes awaiting approval".
    static std::string badgeLabel(std::size_t count);
    // "1 change ready to review", "2 changes ready to review".
    static std::string readyText(std::size_t count);
};

}  // namespace qv
