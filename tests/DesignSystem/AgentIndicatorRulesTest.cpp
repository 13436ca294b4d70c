/*
 * Pins the rules behind an agent's avatar decoration. The first two tests feed a provider id, an
 * active flag and an agent state to ProviderAvatarLayers::of and compare the ring, orbit, pulse
 * and mark it returns; the third checks the size and angle formulas of AgentIndicatorMetrics. The
 * functions are called directly, with no widget or main loop.
 */
#include "DesignSystem/AgentIndicatorRules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Ring = ProviderAvatarLayers::Ring;

TEST(ProviderAvatarLayers, FollowTheAgentState) {
    struct Case {
        AgentState state;
        bool active;
        Ring ring;
        bool orbit;
        bool pulse;
    };
    // In these rows the active flag decides the pulse, not the ring: Thinking has a breathing ring
    // either way but pulses just when active. The orbit is expected for an active RunningTool
    // alone.
    const Case cases[] = {
        {AgentState::Idle, true, Ring::None, false, false},
        {AgentState::Thinking, true, Ring::Breathing, false, true},
        {AgentState::Thinking, false, Ring::Breathing, false, false},
        {AgentState::Streaming, true, Ring::Breathing, false, false},
        {AgentState::RunningTool, true, Ring::Breathing, true, false},
        {AgentState::Committing, false, Ring::Breathing, false, false},
        {AgentState::AwaitingApproval, true, Ring::Approval, false, false},
        {AgentState::Done, true, Ring::Done, false, false},
        {AgentState::Failed, false, Ring::Failed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.state)) + (c.active ? " active" : ""));
        const auto layers = ProviderAvatarLayers::of(std::nullopt, c.active, c.state);
        EXPECT_EQ(layers.ring, c.ring);
        EXPECT_EQ(layers.orbit, c.orbit);
        EXPECT_EQ(layers.pulse, c.pulse);
    }
}

TEST(ProviderAvatarLayers, MarkComesFromTheProviderId) {
    EXPECT_EQ(ProviderAvatarLayers::of("grok", false, AgentState::Idle).mark, BrandMarkID::Xai);
    EXPECT_EQ(ProviderAvatarLayers::of("ondevice", false, AgentState::Idle).mark, std::nullopt);
    EXPECT_EQ(ProviderAvatarLayers::of("custom", false, AgentState::Idle).mark, std::nullopt);
    EXPECT_EQ(ProviderAvatarLayers::of(std::nullopt, false, AgentState::Idle).mark, std::nullopt);
}

TEST(AgentIndicatorMetrics, OrbitDotAndSweepPhase) {
    // Both values fit 0.16 of the size with a floor of 3: 40 gives 6.4, while 12 would give 1.92
    // and is raised to 3.
    EXPECT_DOUBLE_EQ(AgentIndicatorMetrics::orbitDotDiameter(12), 3);
    EXPECT_DOUBLE_EQ(AgentIndicatorMetrics::orbitDotDiameter(40), 6.4);
    // A full turn takes 2.8, so 1.4 is half a turn. A thousand whole turns plus 0.7 must still
    // land on 90, with a wider tolerance for the larger argument.
    EXPECT_NEAR(AgentIndicatorMetrics::sweepAngleDegrees(0), 0, 1e-9);
    EXPECT_NEAR(AgentIndicatorMetrics::sweepAngleDegrees(1.4), 180, 1e-9);
    EXPECT_NEAR(AgentIndicatorMetrics::sweepAngleDegrees(2.8 * 1000 + 0.7), 90, 1e-6);
    // Negative time wraps into the same range: -0.7 is a quarter turn back, hence 270 and not -90.
    EXPECT_NEAR(AgentIndicatorMetrics::sweepAngleDegrees(-0.7), 270, 1e-9);
}

}  // namespace
}  // namespace qv
