#pragma once

#include "Models/ProviderInfo.h"
#include "Models/RoutingStrategy.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The fixed catalogue of providers. Building backends from it is Providers/ProviderRegistry.h.
namespace provider_registry {

// The twelve rows, in display order; built once, on first use.
const std::vector<ProviderInfo>& catalog();
// Exact, case-sensitive match of the id.
std::optional<ProviderInfo> info(std::string_view id);
// The chat-completions base URL of the catalogue's OpenAI-style providers; empty for others.
std::string_view endpoint(std::string_view id);
// The model a custom endpoint is asked for: the model name typed for it, else a common default.
std::string customEndpointModel(std::string_view customModel);
// The provider ids smart routing tries, first preferred.
const std::vector<std::string>& preferenceList(RoutingStrategy strategy);

}  // namespace provider_registry

}  // namespace qv
