/*
 * Estimates the dollar cost of token usage from a small fixed table, matching the provider id
 * exactly and case-sensitively.
 */
#include "Engine/SessionCost.h"

#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<std::pair<std::string_view, SessionCost::Price>, 6> kPrices{{
    {"openai", {2.5, 10}},
    {"anthropic", {3, 15}},
    {"gemini", {1.25, 5}},
    {"deepseek", {0.27, 1.1}},
    {"grok", {3, 15}},
    {"mistral", {2, 6}},
}};

}  // namespace

SessionCost::Price SessionCost::price(std::string_view providerID) {
    for (const auto& [id, price] : kPrices) {
        if (id == providerID) {
            return price;
        }
    }
    return {};
}

double SessionCost::cost(std::int64_t promptTokens, std::int64_t completionTokens,
                         std::string_view providerID) {
    Price p = price(providerID);
    // Converts before dividing, so fractions of a million count: 500,000 prompt and 100,000
    // completion tokens at "openai" cost 1.25 + 1.00 = 2.25.
    return static_cast<double>(promptTokens) / 1'000'000.0 * p.in +
           static_cast<double>(completionTokens) / 1'000'000.0 * p.out;
}

}  // namespace qv
