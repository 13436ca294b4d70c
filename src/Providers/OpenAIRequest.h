#pragma once

#include "Providers/LLMMessage.h"
#include "Providers/ToolSpec.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The chat-completions request, built from the provider-neutral context. Pure functions.
namespace openai_request {

nlohmann::ordered_json messageJSON(const LLMMessage& message);
// Adds the reasoning option a reasoning model needs, leaving keys already present alone.
void applyThinkingIfSupported(nlohmann::ordered_json& body, std::string_view model);
nlohmann::ordered_json body(const std::vector<LLMMessage>& messages,
                            const std::vector<ToolSpec>& tools, std::string_view model);
// The text of `body(messages, tools, model)`, made without a document of the whole context.
std::string encodedBody(const std::vector<LLMMessage>& messages, const std::vector<ToolSpec>& tools,
                        std::string_view model);
// The default headers, then each extra header (replacing a default of the same name, compared
// without regard to case).
std::vector<std::pair<std::string, std::string>> headers(
    std::string_view apiKey, const std::map<std::string, std::string>& extraHeaders);

}  // namespace openai_request

}  // namespace qv
