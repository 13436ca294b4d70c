/*
 * Turns the engine's state and the number of staged changes into one status, and that status into
 * the texts and style the top bar shows. `presentAgentStatus` makes the choice; `label`,
 * `animates` and `colorClass` then depend on the chosen status alone. With the engine idle and two
 * changes staged, the status is Reviewing, which has the label "Reviewing", the class "warning"
 * and no animation.
 */
#include "Controllers/Shell/AgentStatus.h"

#include <array>

namespace qv {
namespace {

// The reverse lookup walks this list, so a status missing here could not be found from its raw
// value.
constexpr std::array<AgentStatusPresentation, 6> kAll{
    AgentStatusPresentation::Ready,     AgentStatusPresentation::Thinking,
    AgentStatusPresentation::Working,   AgentStatusPresentation::Waiting,
    AgentStatusPresentation::Reviewing, AgentStatusPresentation::Failed};

}  // namespace

std::string_view rawValue(AgentStatusPresentation status) {
    switch (status) {
        case AgentStatusPresentation::Ready:
            return "ready";
        case AgentStatusPresentation::Thinking:
            return "thinking";
        case AgentStatusPresentation::Working:
            return "working";
        case AgentStatusPresentation::Waiting:
            return "waiting";
        case AgentStatusPresentation::Reviewing:
            return "reviewing";
        case AgentStatusPresentation::Failed:
            return "failed";
    }
    // Only a value outside the enumerators gets here, since the switch returns for each named one.
    return "ready";
}

std::optional<AgentStatusPresentation> agentStatusFromRawValue(std::string_view text) {
    for (auto status : kAll) {
        // The match is exact and case-sensitive: "ready" is found, while the label "Ready" is not.
        if (rawValue(status) == text) return status;
    }
    return std::nullopt;
}

std::string_view label(AgentStatusPresentation status) {
    switch (status) {
        case AgentStatusPresentation::Ready:
            return "Ready";
        case AgentStatusPresentation::Thinking:
            return "Thinking";
        case AgentStatusPresentation::Working:
            return "Working";
        case AgentStatusPresentation::Waiting:
            return "Waiting";
        case AgentStatusPresentation::Reviewing:
            return "Reviewing";
        case AgentStatusPresentation::Failed:
            return "Failed";
    }
    return "Ready";
}

bool animates(AgentStatusPresentation status) {
    return status == AgentStatusPresentation::Thinking ||
           status == AgentStatusPresentation::Working;
}

std::string_view colorClass(AgentStatusPresentation status) {
    switch (status) {
        case AgentStatusPresentation::Ready:
            return "success";
        case AgentStatusPresentation::Thinking:
        // Statuses that share a class differ only by their label here, so the colour alone does
        // not tell thinking from working.
        case AgentStatusPresentation::Working:
            return "accent";
        case AgentStatusPresentation::Waiting:
        case AgentStatusPresentation::Reviewing:
            return "warning";
        case AgentStatusPresentation::Failed:
            return "danger";
    }
    return "success";
}

// Staged changes matter only when the engine is idle or done. In the other states the engine's own
// state wins: a failed run with three staged changes still shows Failed, not Reviewing.
AgentStatusPresentation presentAgentStatus(AgentState state, size_t pendingChanges) {
    switch (state) {
        case AgentState::Idle:
        case AgentState::Done:
            return pendingChanges > 0 ? AgentStatusPresentation::Reviewing
                                      : AgentStatusPresentation::Ready;
        case AgentState::Thinking:
            return AgentStatusPresentation::Thinking;
        // Streaming, running a tool and committing are deliberately not told apart in the summary.
        case AgentState::Streaming:
        case AgentState::RunningTool:
        case AgentState::Committing:
            return AgentStatusPresentation::Working;
        case AgentState::AwaitingApproval:
            return AgentStatusPresentation::Waiting;
        case AgentState::Failed:
            return AgentStatusPresentation::Failed;
    }
    return AgentStatusPresentation::Ready;
}

std::string reviewTitle(size_t pendingChanges) {
    // Only exactly one takes the singular; zero gives "Review 0 staged changes".
    if (pendingChanges == 1) return "Review 1 staged change";
    return "Review " + std::to_string(pendingChanges) + " staged changes";
}

}  // namespace qv
