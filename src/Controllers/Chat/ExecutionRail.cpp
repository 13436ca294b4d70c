/*
 * Sorts the engine's tool events and pending changes into what the rail shows. Each function
 * builds its result from its arguments alone and keeps their order, so nothing has to be reset
 * between updates.
 */
#include "Controllers/Chat/ExecutionRail.h"

#include <unordered_set>

namespace qv {

std::vector<ToolEvent> ExecutionRail::running(const std::vector<ToolEvent>& events) {
    std::vector<ToolEvent> out;
    for (const ToolEvent& event : events) {
        if (event.status == ToolEvent::Status::Running) out.push_back(event);
    }
    return out;
}

std::vector<ToolEvent> ExecutionRail::finished(const std::vector<ToolEvent>& events) {
    std::vector<ToolEvent> out;
    for (const ToolEvent& event : events) {
        // Any status but Running lands here, so running() and finished() together hold each event
        // exactly once.
        if (event.status != ToolEvent::Status::Running) out.push_back(event);
    }
    return out;
}

std::vector<PendingChange> ExecutionRail::touchedFiles(const std::vector<PendingChange>& changes) {
    std::vector<PendingChange> out;
    std::unordered_set<std::string> seen;
    for (const PendingChange& change : changes) {
        // insert reports false for a path already seen, so changes to a, b, a yield the first a,
        // then b.
        if (seen.insert(change.path).second) out.push_back(change);
    }
    return out;
}

ExecutionRail::Trailing ExecutionRail::trailing(const std::vector<PendingChange>& changes,
                                                AgentState state) {
    // Tested before the run state, so a busy run with staged changes shows the badge.
    if (!changes.empty()) return Trailing::Badge;
    if (isBusy(state)) return Trailing::Progress;
    return Trailing::None;
}

std::string ExecutionRail::badgeLabel(std::size_t count) {
    return std::to_string(count) + " changes awaiting approval";
}

std::string ExecutionRail::readyText(std::size_t count) {
    return std::to_string(count) + " change" + (count == 1 ? "" : "s") + " ready to review";
}

}  // namespace qv
