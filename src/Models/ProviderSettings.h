#pragma once

#include "Models/RoutingStrategy.h"

#include <string>

namespace qv {

// The settings that choosing and building a backend reads.
struct ProviderSettings {
    std::string providerID = "openai";
    RoutingStrategy routingStrategy = RoutingStrategy::Code;
    std::string customBaseURL;
    std::string customModel;
};

}  // namespace qv
