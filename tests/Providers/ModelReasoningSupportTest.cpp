/*
 * Checks the three rules that decide from a model's name alone whether it can produce reasoning,
 * one rule for each kind of provider API. Every row is put to all three rules, so a name that
 * should match one also proves that the other two reject it.
 */
#include "Providers/ModelReasoningSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ModelReasoningSupport, NameRules) {
    // Letter case does not matter, as O3 and CLAUDE-OPUS show. An o-series name has to stand at
    // the start, so "o3-mini" matches and "gpt-o3" does not. A family name alone is not enough:
    // "qwen3-think" matches but "qwen3.7-plus" does not. "gemini-2.0-flash-thinking" matches only
    // the OpenAI-compatible rule.
    struct Case {
        const char* model;
        bool gemini;
        bool anthropic;
        bool openAICompatible;
    } cases[] = {
        {"", false, false, false},
        {"DeepSeek-R1", false, false, true},
        {"O3", false, false, true},
        {"o3-mini", false, false, true},
        {"o1", false, false, true},
        {"o4-mini", false, false, true},
        {"deepseek-chat", false, false, false},
        {"deepseek-v4-pro", false, false, true},
        {"deepseek-v4-flash-free", false, false, true},
        {"deepseek-v3.2", false, false, true},
        {"gpt-o3", false, false, false},
        {"gpt-4o", false, false, false},
        {"kimi-k3", false, false, false},
        {"kimi-k2.7-code", false, false, true},
        {"kimi-thinking-preview", false, false, true},
        {"kimi-reasoner", false, false, true},  // reasoner decides before the kimi rule
        {"minimax-text-01", false, false, false},
        {"minimax-m2.5", false, false, true},
        {"qwen3-think", false, false, true},
        {"qwq-32b", false, false, true},
        {"qwen3.7-plus", false, false, false},
        {"glm-5.2", false, false, false},
        {"gemini-2.0-flash-thinking", false, false, true},
        {"gemini-2.5-pro", true, false, false},
        {"Gemini-3-Flash", true, false, false},
        {"gemini-2.0-flash", false, false, false},
        {"claude-3-5-sonnet", false, false, false},
        {"claude-opus-4-1", false, true, false},
        {"claude-sonnet-4-5", false, true, false},
        {"claude-3-7-sonnet-latest", false, true, false},
        {"claude-sonnet-4", false, true, false},
        {"CLAUDE-OPUS", false, true, false},
    };
    // The trace prints the model name, which is blank for the first row; an empty name must match
    // none of the rules.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(model_reasoning_support::gemini(c.model), c.gemini);
        EXPECT_EQ(model_reasoning_support::anthropic(c.model), c.anthropic);
        EXPECT_EQ(model_reasoning_support::openAICompatible(c.model), c.openAICompatible);
    }
}

}  // namespace
}  // namespace qv
