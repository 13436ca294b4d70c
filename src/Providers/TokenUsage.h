/*
 * Holds a prompt's and a completion's token counts, zero by default, with equality and conversion
 * to and from JSON.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace qv {

struct TokenUsage {
    std::int64_t promptTokens = 0;
    std::int64_t completionTokens = 0;

    bool operator==(const TokenUsage&) const = default;

    nlohmann::ordered_json toJson() const;
    static std::optional<TokenUsage> fromJson(const nlohmann::ordered_json& json);
};

}  // namespace qv
