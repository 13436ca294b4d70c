/*
 * Parses a tool call's JSON arguments once, then looks up string values by key.
 */
#include "Engine/ToolArguments.h"

namespace qv {

ToolArguments ToolArguments::parse(std::string_view argumentsJSON) {
    ToolArguments args;
    // With exceptions turned off, malformed text yields a discarded value, which fails is_object()
    // and leaves the empty default.
    nlohmann::json parsed = nlohmann::json::parse(argumentsJSON, nullptr, false);
    if (parsed.is_object()) {
        args.object_ = std::move(parsed);
    }
    return args;
}

std::optional<std::string> ToolArguments::string(std::string_view key) const {
    auto it = object_.find(key);
    if (it == object_.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace qv
