/*
 * Checks that a risk level is read from its exact display text, and that other case or a trailing
 * space gives no level.
 */
#include "DesignSystem/RiskLevel.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(RiskLevel, ParsesOnlyTheExactDisplayText) {
    const std::pair<const char*, std::optional<RiskLevel>> cases[] = {
        {"High risk", RiskLevel::High}, {"Medium risk", RiskLevel::Medium},
        {"Low risk", RiskLevel::Low},   {"No risks", RiskLevel::Clean},
        {"no risks", std::nullopt},     {"Clean", std::nullopt},
        {"High risk ", std::nullopt},   {"", std::nullopt},
    };
    // "Clean" fails because that level is displayed as "No risks".
    for (const auto& [text, level] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(riskLevelFromRawValue(text), level);
    }
    EXPECT_EQ(symbolName(RiskLevel::Clean), "checkmark.shield.fill");
}

}  // namespace
}  // namespace qv
