/*
 * Checks the dollar cost computed from input tokens, output tokens and a provider id.
 */
#include "Engine/SessionCost.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SessionCost, PricesPerProvider) {
    EXPECT_DOUBLE_EQ(SessionCost::cost(10'000, 2'000, "anthropic"), 0.06);
    EXPECT_DOUBLE_EQ(SessionCost::cost(1'000'000, 1'000'000, "deepseek"), 1.37);
    EXPECT_DOUBLE_EQ(SessionCost::cost(1'000'000, 0, "openai"), 2.5);
    EXPECT_DOUBLE_EQ(SessionCost::cost(0, 1'000'000, "mistral"), 6);
    // An id without a price costs exactly zero, and ids are case-sensitive: "Anthropic" is not
    // "anthropic".
    for (const char* free : {"copilot", "ondevice", "custom", "", "Anthropic"}) {
        SCOPED_TRACE(free);
        EXPECT_EQ(SessionCost::cost(5'000, 5'000, free), 0.0);
    }
}

}  // namespace
}  // namespace qv
