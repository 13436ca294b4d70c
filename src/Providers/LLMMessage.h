#pragma once

#include "Providers/LLMImage.h"
#include "Providers/LLMToolCall.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qv {

// One message of the model context. `role` is "system", "user", "assistant" or "tool".
struct LLMMessage {
    std::string role = {};
    std::optional<std::string> content = std::nullopt;
    std::optional<std::vector<LLMToolCall>> toolCalls = std::nullopt;
    std::optional<std::string> toolCallID = std::nullopt;
    std::optional<std::string> name = std::nullopt;
    std::optional<std::vector<LLMImage>> images = std::nullopt;
    std::optional<std::string> reasoning = std::nullopt;
    std::optional<std::string> reasoningSignature = std::nullopt;
    std::optional<std::string> reasoningRedactedData = std::nullopt;

    bool operator==(const LLMMessage&) const = default;

    // Absent fields are left out, never written as null.
    nlohmann::ordered_json toJson() const;
    // "role" is required; an optional field may be missing or null, but a present one of the
    // wrong type fails the whole read.
    static std::optional<LLMMessage> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace qv
