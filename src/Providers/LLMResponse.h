#pragma once

#include "Providers/LLMToolCall.h"
#include "Providers/TokenUsage.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

// The result of one model call; a reply without tool calls ends the engine's run.
struct LLMResponse {
    std::optional<std::string> content;
    std::vector<LLMToolCall> toolCalls;
    std::optional<TokenUsage> usage;
    std::optional<std::string> reasoning;
    std::optional<std::string> reasoningSignature;
    std::optional<std::string> reasoningRedactedData;

    bool operator==(const LLMResponse&) const = default;
};

}  // namespace qv
