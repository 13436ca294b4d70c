#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qv {

// A tool call requested by the model; the engine parses `argumentsJSON` itself.
struct LLMToolCall {
    std::string id;
    std::string name;
    std::string argumentsJSON;
    // Gemini's opaque "thoughtSignature" of the function-call part that asked for this call,
    // sent back on that part in later requests. Lives in the model context only: the JSON form
    // below does not carry it.
    std::optional<std::string> thoughtSignature;

    bool operator==(const LLMToolCall&) const = default;

    nlohmann::ordered_json toJson() const;
    static std::optional<LLMToolCall> fromJson(const nlohmann::ordered_json& json);
};

// A fresh id for a call whose model gave none: an upper-case UUID text.
std::string newToolCallID();

}  // namespace qv
