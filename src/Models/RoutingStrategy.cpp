/*
 * Turns routing strategies into text and back. Changing a text in rawValue also changes which
 * stored values are recognised.
 */
#include "Models/RoutingStrategy.h"

namespace qv {

std::string_view rawValue(RoutingStrategy value) {
    switch (value) {
        case RoutingStrategy::Budget:
            return "Budget";
        case RoutingStrategy::Quality:
            return "Quality";
        case RoutingStrategy::Code:
            return "Code";
    }
    // A value outside the enum gives an empty view, which matches no strategy when read back.
    return {};
}

std::optional<RoutingStrategy> routingStrategyFromRawValue(std::string_view text) {
    for (RoutingStrategy value : kAllRoutingStrategies) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
