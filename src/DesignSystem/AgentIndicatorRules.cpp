/*
 * Decides the avatar's ring, orbit, pulse and brand mark from the agent's state, and computes
 * sizes and angles for the indicators. The ring follows the state alone, while the pulse also
 * needs `active`; an unrecognised provider leaves the mark empty.
 */
#include "DesignSystem/AgentIndicatorRules.h"

#include <algorithm>
#include <cmath>

namespace qv {

ProviderAvatarLayers ProviderAvatarLayers::of(std::optional<std::string_view> providerID,
                                              bool active, AgentState state) {
    ProviderAvatarLayers layers;
    switch (state) {
        case AgentState::Idle:
            layers.ring = Ring::None;
            break;
        case AgentState::Thinking:
        case AgentState::Streaming:
        case AgentState::RunningTool:
        case AgentState::Committing:
            layers.ring = Ring::Breathing;
            break;
        case AgentState::AwaitingApproval:
            layers.ring = Ring::Approval;
            break;
        case AgentState::Done:
            layers.ring = Ring::Done;
            break;
        case AgentState::Failed:
            layers.ring = Ring::Failed;
            break;
    }
    layers.orbit = state == AgentState::RunningTool;
    layers.pulse = active && state == AgentState::Thinking;
    if (providerID) layers.mark = brandMarkIDFrom(*providerID);
    return layers;
}

// An orbit of 40 gives a dot of 6.4; below 18.75 the minimum of 3 applies.
double AgentIndicatorMetrics::orbitDotDiameter(double orbit) { return std::max(0.16 * orbit, 3.0); }

double AgentIndicatorMetrics::sweepAngleDegrees(double secondsSince2001) {
    double phase = std::fmod(secondsSince2001, 2.8);
    // `fmod` keeps the sign of its input: -0.7 becomes 2.1, which gives 270 degrees instead of
    // -90.
    if (phase < 0) phase += 2.8;
    return phase / 2.8 * 360;
}

}  // namespace qv
