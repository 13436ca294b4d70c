#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qv {

// An image sent to the model; `base64` is standard Base64 without line breaks.
struct LLMImage {
    std::string mimeType;
    std::string base64;

    bool operator==(const LLMImage&) const = default;

    nlohmann::ordered_json toJson() const;
    // Strict: a missing or mistyped field fails the whole read.
    static std::optional<LLMImage> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace qv
