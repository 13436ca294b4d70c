#include "Providers/AnthropicProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/AnthropicRequest.h"
#include "Providers/ProviderTestSupport.h"
#include "Providers/RequestFixtures.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

namespace an = test::sse::anthropic;
using Events = std::vector<std::string>;

class AnthropicProviderTest : public ::testing::Test {
protected:
    std::shared_ptr<AnthropicProvider> provider(std::string key = "sk-ant-secret") {
        return std::make_shared<AnthropicProvider>(key, server.url(),
                                                   std::make_shared<HttpClient>());
    }

    test::FakeServer server;
};

TEST_F(AnthropicProviderTest, MissingKeySendsNothing) {
    auto outcome = test::streamOnce(provider(""), test::hello(), {}, "claude-sonnet-4-5");
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().message(),
              "No API key set for Claude. Add one in Settings \u2192 AI Provider.");
    EXPECT_TRUE(outcome.events.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AnthropicProviderTest, SendsTheExactRequest) {
    server.enqueue(test::FakeResponse::stream({an::messageStop()}));
    auto outcome = test::streamOnce(provider(), test::sampleConversation(), test::sampleTools(),
                                    "claude-sonnet-4-5");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    ASSERT_EQ(server.requests().size(), 1u);
    const test::FakeRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawPath, "/v1/messages");
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(request.header("x-api-key"), "sk-ant-secret");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("accept"), "text/event-stream");
    Json body = anthropic_request::body(test::sampleConversation(), test::sampleTools(),
                                        "claude-sonnet-4-5");
    body["stream"] = true;
    EXPECT_EQ(request.body, dumpJson(body));
    EXPECT_EQ(outcome.events, (Events{"connected"}));
    EXPECT_EQ(*outcome.result, LLMResponse{});
}

TEST_F(AnthropicProviderTest, StreamsAReplySplitAcrossChunks) {
    std::string body = an::messageStart(12) + an::ping() + an::thinkingStart(0) +
                       an::thinkingDelta(0, "Plan") + an::signatureDelta(0, "SIG") +
                       an::blockStop(0) + an::textStart(1) + an::textDelta(1, "On it") +
                       an::blockStop(1) + an::toolUseStart(2, "toolu_1", "read_file") +
                       an::jsonDelta(2, "{\"path\":") + an::jsonDelta(2, "\"index.html\"}") +
                       an::blockStop(2) + an::messageDelta(34) + an::messageStop();
    server.enqueue(test::FakeResponse::stream(test::pieces(body, 5)));
    auto outcome = test::streamOnce(provider(), test::hello(), {}, "claude-sonnet-4-5");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    EXPECT_EQ(outcome.events, (Events{"connected", "reasoning", "reasoning", "think:Plan",
                                      "text:On it", "toolCall"}));
    LLMResponse expected;
    expected.content = "On it";
    expected.toolCalls = {{"toolu_1", "read_file", "{\"path\":\"index.html\"}"}};
    expected.usage = TokenUsage{12, 34};
    expected.reasoning = "Plan";
    expected.reasoningSignature = "SIG";
    EXPECT_EQ(*outcome.result, expected);
}

TEST_F(AnthropicProviderTest, Failures) {
    server.enqueue(test::FakeResponse::json(
        401, R"({"type":"error","error":{"type":"authentication_error"}})"));
    auto unauthorized = test::streamOnce(provider(), test::hello(), {}, "m");
    ASSERT_FALSE(unauthorized.result);
    EXPECT_EQ(unauthorized.result.error(),
              LLMFailure(LLMError::http(
                  401, R"({"type":"error","error":{"type":"authentication_error"}})")));
    EXPECT_TRUE(unauthorized.events.empty());

    server.enqueue(test::FakeResponse::stream(
        {an::textDelta(0, "Hi"), an::error("overloaded_error", "Overloaded")}));
    auto overloaded = test::streamOnce(provider(), test::hello(), {}, "m");
    ASSERT_FALSE(overloaded.result);
    EXPECT_EQ(overloaded.result.error(), LLMFailure(LLMError::decoding("Overloaded")));
    EXPECT_EQ(overloaded.events, (Events{"connected", "text:Hi"}));

    std::vector<std::string> slow;
    for (int i = 0; i < 40; ++i) slow.push_back(an::textDelta(0, "x"));
    server.enqueue(test::FakeResponse::stream(slow, 20ms));
    Cancellable cancel;
    auto recorder = std::make_shared<test::StreamRecorder>();
    LLMStreamCallbacks callbacks = recorder->callbacks();
    callbacks.onText = [cancel](const std::string&) { cancel.cancel(); };
    LLMResult cancelled =
        test::runUntilDone(provider()->stream(test::hello(), {}, "m", callbacks, cancel));
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled()) << cancelled.error().message();
}

TEST_F(AnthropicProviderTest, CompleteReadsTheSameStream) {
    server.enqueue(test::FakeResponse::stream({an::textDelta(0, "Hi"), an::messageDelta(2)}));
    LLMResult result =
        test::runUntilDone(provider()->complete(test::hello(), {}, "m", Cancellable()));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->content, "Hi");
    EXPECT_EQ(provider()->capabilities("claude-3-5-haiku"), (ModelCapabilities{true, true, false}));
    EXPECT_EQ(provider()->capabilities("claude-opus-4-1"), (ModelCapabilities{true, true, true}));
}

}  // namespace
}  // namespace qv
