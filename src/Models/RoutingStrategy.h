#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The raw value is both the stored value and the label shown in pickers.
enum class RoutingStrategy {
    Budget,
    Quality,
    Code,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllRoutingStrategies{
    RoutingStrategy::Budget,
    RoutingStrategy::Quality,
    RoutingStrategy::Code,
};

std::string_view rawValue(RoutingStrategy value);

// Matches the raw value exactly, case included.
std::optional<RoutingStrategy> routingStrategyFromRawValue(std::string_view text);

}  // namespace qv
