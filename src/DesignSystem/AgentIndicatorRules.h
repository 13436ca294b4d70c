#pragma once

#include <optional>
#include <string_view>

#include "DesignSystem/BrandMarkID.h"
#include "Models/AgentState.h"

namespace qv {

// What the provider avatar and its companions show, decided apart from drawing so that the
// widgets stay thin and the rules are testable without a display.
struct ProviderAvatarLayers {
    enum class Ring { None, Breathing, Approval, Done, Failed };
    Ring ring = Ring::None;
    bool orbit = false;
    bool pulse = false;
    std::optional<BrandMarkID> mark;  // none: the "sparkle" symbol

    bool operator==(const ProviderAvatarLayers&) const = default;

    static ProviderAvatarLayers of(std::optional<std::string_view> providerID, bool active,
                                   AgentState state);
};

struct AgentIndicatorMetrics {
    static double orbitDotDiameter(double orbit);
    // The activity sweep's start angle in degrees for a clock reading in seconds since
    // 1 January 2001: one turn every 2.8 s, so every bordered view shares the phase.
    static double sweepAngleDegrees(double secondsSince2001);
};

}  // namespace qv
