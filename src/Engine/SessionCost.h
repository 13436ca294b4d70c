#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// List prices per provider (not per model), in US dollars per million tokens. A rough estimate for
// the dashboard; providers without an entry count as free.
class SessionCost {
public:
    struct Price {
        double in = 0;
        double out = 0;
    };

    static Price price(std::string_view providerID);
    static double cost(std::int64_t promptTokens, std::int64_t completionTokens,
                       std::string_view providerID);

    SessionCost() = delete;
};

}  // namespace qv
