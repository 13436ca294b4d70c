#pragma once

#include "Providers/LLMMessage.h"
#include "Providers/ToolSpec.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace qv {

// The Messages request, built from the provider-neutral context. Pure functions.
namespace anthropic_request {

// The body without "stream". Tool results that follow an assistant turn travel together in one
// user message. Blocks the service refuses outright are left out: a thinking block without its
// signature, and text blocks without visible text; a message left without blocks is dropped.
nlohmann::ordered_json body(const std::vector<LLMMessage>& messages,
                            const std::vector<ToolSpec>& tools, std::string_view model);

}  // namespace anthropic_request

}  // namespace qv
