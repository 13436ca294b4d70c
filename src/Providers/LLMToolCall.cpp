/*
 * Stores a tool call as three JSON strings and makes ids for calls that lack one. The arguments
 * stay a string inside the JSON and are not parsed here, so malformed arguments survive a round
 * trip unchanged.
 */
#include "Providers/LLMToolCall.h"

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

Json LLMToolCall::toJson() const {
    return Json{{"id", id}, {"name", name}, {"argumentsJSON", argumentsJSON}};
}

std::optional<LLMToolCall> LLMToolCall::fromJson(const Json& json) {
    std::optional<std::string> id = jsonString(json, "id");
    std::optional<std::string> name = jsonString(json, "name");
    std::optional<std::string> arguments = jsonString(json, "argumentsJSON");
    // An empty string still counts as present.
    if (!id || !name || !arguments) return std::nullopt;
    return LLMToolCall{*id, *name, *arguments, std::nullopt};
}

std::string newToolCallID() { return Uuid::generate().str(); }

}  // namespace qv
