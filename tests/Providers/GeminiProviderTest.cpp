/*
 * Runs GeminiProvider against a local fake HTTP server and checks both what it sends and what it
 * hands back. A test queues replies, makes a streaming call through streamOnce, then looks at the
 * result, the callback events and the requests the server recorded. Replies are used up in the
 * order they were queued, so a fallback test queues the failing reply first and the plain one
 * second. The plain-reply test needs no server, since it calls the static parse directly.
 */
#include "Providers/GeminiProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/GeminiRequest.h"
#include "Providers/ProviderTestSupport.h"
#include "Providers/RequestFixtures.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace sse = test::sse;
namespace ge = test::sse::gemini;
using Events = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so the reply queue and the request log
// start empty and request indexes count from 0.
class GeminiProviderTest : public ::testing::Test {
protected:
    // Points a provider at the fake server. The default key is a recognisable text, so tests can
    // look for it in the request header and check that it is masked in error text.
    std::shared_ptr<GeminiProvider> provider(std::string key = "AIza-secret-key") {
        return std::make_shared<GeminiProvider>(key, server.url(), std::make_shared<HttpClient>());
    }

    test::FakeServer server;
};

// An empty key counts as no key. Both the streaming and the plain call must fail before any
// network use, with the same error.
TEST_F(GeminiProviderTest, MissingKeySendsNothing) {
    auto outcome = test::streamOnce(provider(""), test::hello(), {}, "gemini-2.5-pro");
    ASSERT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error().message(),
              "No API key set for Gemini. Add one in Settings \u2192 AI Provider.");
    LLMResult plain = test::runUntilDone(
        provider("")->complete(test::hello(), {}, "gemini-2.5-pro", Cancellable()));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), LLMFailure(LLMError::noKey("Gemini")));
    // Checked after both calls, so a request from either one would fail the test.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GeminiProviderTest, SendsTheExactRequestWithTheKeyInAHeader) {
    // The reply only has to be good enough for the call to succeed; this test is about the
    // request.
    server.enqueue(test::FakeResponse::stream({ge::chunk(Json::array({ge::textPart("ok")}))}));
    auto outcome = test::streamOnce(provider(), test::sampleConversation(), test::sampleTools(),
                                    "gemini-2.5-pro");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    // Guards the access to element 0 below and shows that a streaming call that succeeds makes no
    // second request.
    ASSERT_EQ(server.requests().size(), 1u);
    const test::FakeRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawPath, "/v1beta/models/gemini-2.5-pro:streamGenerateContent");
    // The whole query is compared, which also shows that the key travels in the header and not in
    // the URL, where it could end up in logs.
    EXPECT_EQ(request.query, "alt=sse");
    EXPECT_EQ(request.header("x-goog-api-key"), "AIza-secret-key");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    // The expected body comes from the same builder the GeminiRequest tests pin to literal JSON.
    // This line therefore checks that the provider passes it on unchanged, not how it is built.
    EXPECT_EQ(request.body, dumpJson(gemini_request::body(test::sampleConversation(),
                                                          test::sampleTools(), "gemini-2.5-pro")));
}

// DONE sits in the middle of the body, and the text and the tool call after it still have to
// arrive.
TEST_F(GeminiProviderTest, StreamsAReplySplitAcrossChunks) {
    std::string body =
        ge::chunk(Json::array({ge::thoughtPart("x")})) +
        ge::chunk(Json::array({ge::thoughtPart("y")})) + sse::done() +
        ge::chunk(Json::array({ge::textPart("Hi")})) +
        sse::data(ge::withUsage(
            ge::reply(Json::array({ge::functionCallPart("read_file", Json{{"path", "a"}})})), 5,
            2));
    // The body is cut up without regard to where events end, so the provider has to put lines
    // together across HTTP chunks.
    server.enqueue(test::FakeResponse::stream(test::pieces(body, 9)));
    auto outcome = test::streamOnce(provider(), test::hello(), {}, "gemini-2.5-pro");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    // "connected" comes before the content events. Two thought parts give a single "reasoning",
    // followed by thinking text that grows from "x" to "xy".
    EXPECT_EQ(outcome.events,
              (Events{"connected", "reasoning", "think:x", "think:xy", "text:Hi", "toolCall"}));
    EXPECT_EQ(outcome.result->content, "Hi");
    EXPECT_EQ(outcome.result->reasoning, "xy");
    EXPECT_EQ(outcome.result->usage, (TokenUsage{5, 2}));
    ASSERT_EQ(outcome.result->toolCalls.size(), 1u);
    EXPECT_EQ(outcome.result->toolCalls[0].argumentsJSON, R"({"path":"a"})");
}

// Status 400 and 404 on the streaming call lead to a second, non-streaming request. Callers see a
// normal reply and get the same kinds of events as from a stream.
TEST_F(GeminiProviderTest, FallsBackToThePlainCallOn400And404) {
    for (int status : {400, 404}) {
        SCOPED_TRACE(status);
        // A server of its own for each status keeps the request log separate; with the fixture's
        // server the second pass would find the first pass's requests at indexes 0 and 1.
        test::FakeServer fresh;
        auto p = std::make_shared<GeminiProvider>("AIza-secret-key", fresh.url(),
                                                  std::make_shared<HttpClient>());
        fresh.enqueue(test::FakeResponse::json(status, R"({"error":{"message":"no streaming"}})"));
        // Second in the queue, so it answers the plain call. It is one JSON document, not an event
        // stream.
        fresh.enqueue(test::FakeResponse::json(
            200,
            dumpJson(ge::withUsage(
                ge::reply(Json::array({ge::thoughtPart("why"), ge::textPart("Hello")})), 3, 4))));
        auto outcome = test::streamOnce(p, test::hello(), {}, "gemini-2.0-flash");
        ASSERT_TRUE(outcome.result) << outcome.result.error().message();
        // The plain reply is played back through the streaming callbacks, with the thinking and
        // the text each in one piece. "connected" appears once although two requests were made.
        EXPECT_EQ(outcome.events, (Events{"connected", "reasoning", "think:why", "text:Hello"}));
        EXPECT_EQ(outcome.result->content, "Hello");
        EXPECT_EQ(outcome.result->reasoning, "why");
        EXPECT_EQ(outcome.result->usage, (TokenUsage{3, 4}));
        ASSERT_EQ(fresh.requests().size(), 2u);
        // The retry changes only the method name in the path and drops alt=sse; key header and
        // body stay as they were in the first request.
        EXPECT_EQ(fresh.requests()[1].rawPath, "/v1beta/models/gemini-2.0-flash:generateContent");
        EXPECT_EQ(fresh.requests()[1].query, "");
        EXPECT_EQ(fresh.requests()[1].header("x-goog-api-key"), "AIza-secret-key");
        EXPECT_EQ(fresh.requests()[1].body, fresh.requests()[0].body);
    }
}

// Three ways to fail: an HTTP error without fallback, a fallback that fails as well, and an error
// inside a stream that began well.
TEST_F(GeminiProviderTest, Failures) {
    // The 500 reply repeats the key. The error keeps the rest of the body but shows *** in its
    // place, so the key does not reach the user's screen.
    server.enqueue(test::FakeResponse::text(500, "boom AIza-secret-key"));
    auto failed = test::streamOnce(provider(), test::hello(), {}, "m");
    ASSERT_FALSE(failed.result);
    EXPECT_EQ(failed.result.error(), LLMFailure(LLMError::http(500, "boom ***")));
    // No "connected" here, since the stream was refused and 500 leads to no fallback.
    EXPECT_TRUE(failed.events.empty());

    // The plain call after a fallback fails with its own status.
    server.enqueue(test::FakeResponse::json(404, "{}"));
    // This second 404 answers the plain call. The expected error holds its text "not here" and not
    // the {} of the first reply.
    server.enqueue(test::FakeResponse::json(404, "not here"));
    auto missing = test::streamOnce(provider(), test::hello(), {}, "m");
    ASSERT_FALSE(missing.result);
    EXPECT_EQ(missing.result.error(), LLMFailure(LLMError::http(404, "not here")));
    // Unlike the 500 case, the fallback path does report "connected", even though its plain call
    // then fails.
    EXPECT_EQ(missing.events, (Events{"connected"}));

    // The HTTP exchange itself succeeds, so the error object in the stream becomes a decoding
    // error with its message. The 503 inside it is not turned into an HTTP error, and the "a"
    // received earlier does not make the reply a success.
    server.enqueue(test::FakeResponse::stream(
        {ge::chunk(Json::array({ge::textPart("a")})),
         "data: {\"error\":{\"code\":503,\"message\":\"overloaded\"}}\n\n"}));
    auto streamError = test::streamOnce(provider(), test::hello(), {}, "m");
    ASSERT_FALSE(streamError.result);
    EXPECT_EQ(streamError.result.error(), LLMFailure(LLMError::decoding("overloaded")));
}

TEST_F(GeminiProviderTest, PlainReplies) {
    // The message is only compared for rows that fail, so the row that succeeds can hold nullptr.
    struct Case {
        const char* name;
        const char* reply;
        bool ok;
        const char* message;
    } cases[] = {
        {"empty candidates", R"({"candidates":[]})", false,
         "Could not read provider response: no candidates"},
        {"no content", R"({"candidates":[{"finishReason":"SAFETY"}]})", false,
         "Could not read provider response: no candidates"},
        {"parts not all objects", R"({"candidates":[{"content":{"parts":[1]}}]})", false,
         "Could not read provider response: no candidates"},
        {"text", R"({"candidates":[{"content":{"parts":[{"text":"a"},{"text":"b"}]}}]})", true,
         nullptr},
    };
    // Three different shapes end in the same message: an empty candidate list, a candidate without
    // content, and a parts array with a non-object in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LLMResult result = GeminiProvider::parse(c.reply);
        EXPECT_EQ(result.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(result.error().message(), c.message);
        }
    }
    // Text parts are joined without a separator. Without usageMetadata the usage is absent, not
    // {0, 0}.
    LLMResult text = GeminiProvider::parse(
        R"({"candidates":[{"content":{"parts":[{"text":"a"},{"text":"b"}]}}]})");
    EXPECT_EQ(text->content, "ab");
    EXPECT_EQ(text->usage, std::nullopt);
    // The plain call keeps signatures and counts thinking tokens as the stream does.
    LLMResult called = GeminiProvider::parse(
        R"({"candidates":[{"content":{"role":"model","parts":[)"
        R"({"functionCall":{"name":"read_file","args":{"path":"a"}},"thoughtSignature":"c2ln"},)"
        R"({"functionCall":{"name":"read_file","args":{"path":"b"}}}]}}],)"
        R"("usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":4,"thoughtsTokenCount":40}})");
    ASSERT_TRUE(called) << called.error().message();
    ASSERT_EQ(called->toolCalls.size(), 2u);
    // The signature stays on the call whose part carried it; the second call must not inherit it.
    EXPECT_EQ(called->toolCalls[0].thoughtSignature, "c2ln");
    EXPECT_EQ(called->toolCalls[1].thoughtSignature, std::nullopt);
    // Thinking tokens are added to the completion count: 4 + 40 = 44, next to 9 prompt tokens.
    EXPECT_EQ(called->usage, (TokenUsage{9, 44}));
    // Text that is not JSON gives a different kind of failure from JSON without candidates: it
    // wraps a general error with a code, so the wrapped error is checked for presence before its
    // code is read.
    LLMResult notJson = GeminiProvider::parse("<html>");
    ASSERT_FALSE(notJson);
    ASSERT_TRUE(notJson.error().error());
    EXPECT_EQ(notJson.error().error()->code, ErrorCode::InvalidData);
}

}  // namespace
}  // namespace qv
