#include "Providers/LLMToolCall.h"

#include "Platform/Core/Uuid.h"
#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

Json LLMToolCall::toJson() const {
    return Json{{"id", id}, {"name", name}, {"argumentsJSON", argumentsJSON}};
}

std::optional<LLMToolCall> LLMToolCall::fromJson(const Json& json) {
    const std::string* id = jsonread::string(json, "id");
    const std::string* name = jsonread::string(json, "name");
    const std::string* arguments = jsonread::string(json, "argumentsJSON");
    if (!id || !name || !arguments) return std::nullopt;
    return LLMToolCall{*id, *name, *arguments};
}

std::string newToolCallID() { return Uuid::generate().str(); }

}  // namespace qv
