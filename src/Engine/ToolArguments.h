#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The arguments of one tool call as the model sent them. Text that is not a JSON object reads as no
// arguments at all; nothing is reported for it.
class ToolArguments {
public:
    static ToolArguments parse(std::string_view argumentsJSON);

    // Present only when the key exists and holds a JSON string; an empty string is present.
    std::optional<std::string> string(std::string_view key) const;

private:
    nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace qv
