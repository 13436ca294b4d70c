/*
 * Checks the JSON form of the provider-neutral message records and the wording of provider errors.
 * Writing leaves out absent fields and keeps a fixed key order; reading is strict and gives no
 * value when a required field is missing or a known field has the wrong type. The round trip of a
 * message with its optional fields filled in ties the two directions together.
 */
#include "Providers/LLMError.h"
#include "Providers/LLMMessage.h"
#include "Providers/TokenUsage.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

TEST(LLMMessage, WritesOnlyPresentFieldsInFieldOrder) {
    // Optional fields that are not set leave no key behind, not even a null.
    LLMMessage minimal{.role = "user", .content = "hi"};
    EXPECT_EQ(minimal.toJson().dump(), R"({"role":"user","content":"hi"})");

    // The fields are filled in so that the expected text shows the complete key order. The tool
    // call has no thought signature, and its JSON accordingly has no key for one.
    LLMMessage full{.role = "assistant",
                    .content = "c",
                    .toolCalls = std::vector<LLMToolCall>{{"1", "n", "{}"}},
                    .toolCallID = "t",
                    .name = "nm",
                    .images = std::vector<LLMImage>{{"image/png", "AA=="}},
                    .reasoning = "r",
                    .reasoningSignature = "s",
                    .reasoningRedactedData = "d"};
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"role":"assistant","content":"c","toolCalls":[{"id":"1","name":"n","argumentsJSON":"{}"}],)"
        R"("toolCallID":"t","name":"nm","images":[{"mimeType":"image/png","base64":"AA=="}],)"
        R"("reasoning":"r","reasoningSignature":"s","reasoningRedactedData":"d"})");
    // Reading back must give an equal message, so a field that is written but not read would fail
    // here.
    EXPECT_EQ(LLMMessage::fromJson(full.toJson()), full);
}

TEST(LLMMessage, ReadsStrictly) {
    // null counts as absent, and unknown keys are ignored. A known field of the wrong type rejects
    // the whole message instead of being dropped, and so does one bad tool call, here without
    // argumentsJSON.
    struct Case {
        const char* json;
        bool readable;
    } cases[] = {
        {R"({"role":"user"})", true},
        {R"({"role":"user","content":null,"images":null})", true},
        {R"({"content":"x"})", false},
        {R"({"role":3})", false},
        {R"({"role":"user","content":3})", false},
        {R"({"role":"user","toolCalls":[{"id":"1","name":"n"}]})", false},
        {R"({"role":"user","images":{}})", false},
        {R"({"role":"user","unknown":1})", true},
        {R"([])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(LLMMessage::fromJson(Json::parse(c.json)).has_value(), c.readable);
    }
    // Fields that were not in the JSON stay absent after reading; the content does not turn into
    // an empty string.
    auto roleOnly = LLMMessage::fromJson(Json::parse(R"({"role":"tool"})"));
    EXPECT_EQ(roleOnly, (LLMMessage{.role = "tool"}));
}

TEST(LLMMessage, RecordReads) {
    EXPECT_FALSE(LLMToolCall::fromJson(Json::parse(R"({"id":"1","name":"n"})")));
    EXPECT_EQ(LLMToolCall::fromJson(Json::parse(R"({"id":"1","name":"n","argumentsJSON":"{}"})")),
              (LLMToolCall{"1", "n", "{}"}));
    // Token counts must be JSON integers: 1.5 is not rounded and "1" is not converted.
    EXPECT_FALSE(TokenUsage::fromJson(Json::parse(R"({"promptTokens":1.5,"completionTokens":2})")));
    EXPECT_FALSE(TokenUsage::fromJson(Json::parse(R"({"promptTokens":"1","completionTokens":2})")));
    EXPECT_EQ(TokenUsage::fromJson(Json::parse(R"({"promptTokens":1,"completionTokens":2})")),
              (TokenUsage{1, 2}));
    EXPECT_EQ((TokenUsage{1, 2}).toJson().dump(), R"({"promptTokens":1,"completionTokens":2})");
    EXPECT_FALSE(LLMImage::fromJson(Json::parse(R"({"mimeType":"image/png"})")));
}

TEST(LLMError, Messages) {
    // An empty body leaves the text after the colon empty, and in the next check an HTML body is
    // passed through as received, with no tags removed.
    EXPECT_EQ(LLMError::http(401, "").message(), "Provider error 401: ");
    EXPECT_EQ(LLMError::http(500, "<html>x</html>").message(),
              "Provider error 500: <html>x</html>");
    EXPECT_EQ(LLMError::noKey("Claude").message(),
              "No API key set for Claude. Add one in Settings \u2192 AI Provider.");
    EXPECT_EQ(LLMError::decoding("no response").message(),
              "Could not read provider response: no response");
}

}  // namespace
}  // namespace qv
