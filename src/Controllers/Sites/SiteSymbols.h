#pragma once

#include <string_view>

#include "Models/DeploymentType.h"
#include "Models/TechStack.h"

namespace qv {

// The symbol shown for a technology stack wherever one is listed or badged.
std::string_view stackSymbol(TechStack stack);
// The symbol shown for a deployment host.
std::string_view hostSymbol(DeploymentType deployment);

}  // namespace qv
