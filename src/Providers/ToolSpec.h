#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace qv {

// A tool offered to the model. `parameters` is a JSON-schema object passed unchanged into each
// backend's request.
struct ToolSpec {
    std::string name;
    std::string description;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();

    bool operator==(const ToolSpec&) const = default;
};

}  // namespace qv
