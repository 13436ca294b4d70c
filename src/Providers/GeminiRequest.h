#pragma once

#include "Providers/LLMMessage.h"
#include "Providers/ToolSpec.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The generate-content request, built from the provider-neutral context. Pure functions.
namespace gemini_request {

// Function responses that follow a model turn travel together in one user content. Empty text
// parts, which the service refuses, are left out; a content left without parts is dropped.
nlohmann::ordered_json body(const std::vector<LLMMessage>& messages,
                            const std::vector<ToolSpec>& tools, std::string_view model);

// "/v1beta/models/" + model + ":" + method, the model percent-encoded as one path segment.
std::string path(std::string_view model, std::string_view method);

}  // namespace gemini_request

}  // namespace qv
