/*
 * Runs the provider over real HTTP against a local fake server and checks both ends: the request
 * that arrives there and the events and result that come back. A test queues a response, makes one
 * call through streamOnce or stream, then compares the recorded events in order with the final
 * LLMResponse or failure. Text and reasoning events carry everything received so far, not just the
 * newest piece. The failure tests separate HTTP status errors, errors sent inside a stream, a lost
 * connection, a cancelled call and an address refused before sending.
 */
#include "Providers/OpenAICompatibleProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/OpenAIRequest.h"
#include "Providers/ProviderHttp.h"
#include "Providers/ProviderTestSupport.h"
#include "Providers/RequestFixtures.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

namespace sse = test::sse;
using Events = std::vector<std::string>;

class OpenAICompatibleProviderTest : public ::testing::Test {
protected:
    // An empty base means the fake server's own /v1. Tests of other addresses pass theirs, and the
    // default key is the one the masking case in HttpErrors expects to see hidden.
    std::shared_ptr<OpenAICompatibleProvider> provider(std::string base = "",
                                                       std::string key = "sk-test-1234") {
        OpenAICompatibleProvider::Config config{"copilot",
                                                "GitHub Copilot",
                                                base.empty() ? server.url("/v1") : base,
                                                key,
                                                {"gpt-4o"},
                                                "gpt-4o",
                                                {"gpt-4o"},
                                                {{"Copilot-Integration-Id", "vscode-chat"}}};
        return std::make_shared<OpenAICompatibleProvider>(config, std::make_shared<HttpClient>());
    }

    // googletest builds a new fixture for each test, so every test starts with an empty queue and
    // request log, and requests().at(0) is that test's own first request.
    test::FakeServer server;
};

TEST_F(OpenAICompatibleProviderTest, SendsTheExactRequest) {
    server.enqueue(test::FakeResponse::stream({sse::openai::text("ok") + sse::done()}));
    auto outcome =
        test::streamOnce(provider(), test::sampleConversation(), test::sampleTools(), "o3-mini");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    ASSERT_EQ(server.requests().size(), 1u);
    const test::FakeRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawPath, "/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test-1234");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Copilot-Integration-Id"), "vscode-chat");
    // The body is compared with what openai_request::body builds, whose exact text
    // OpenAIRequestTest.cpp pins down. The search below adds one literal check, that "o3-mini"
    // gets its reasoning option on the way through the provider.
    EXPECT_EQ(request.body, dumpJson(openai_request::body(test::sampleConversation(),
                                                          test::sampleTools(), "o3-mini")));
    EXPECT_NE(request.body.find(R"("reasoning_effort":"medium")"), std::string::npos);
}

TEST_F(OpenAICompatibleProviderTest, StreamsTextReasoningToolCallsAndUsage) {
    // The leading ": hello" is a comment line in the event-stream format and must be skipped. Tool
    // call 1 starts before call 0 and is finished after it, and text follows the done marker,
    // which must be ignored.
    std::string body = ": hello\n" + sse::openai::reasoning("Think") +
                       sse::openai::reasoning("ing") + sse::openai::text("Hel") +
                       sse::openai::text("lo") +
                       sse::openai::toolCall(1, "c1", "write_file", "{\"path\":") +
                       sse::openai::toolCall(0, "c0", "read_file", "{}") +
                       sse::openai::toolCall(1, "", "", "\"a\"}") + sse::openai::usage(7, 3) +
                       sse::done() + sse::openai::text("after done");
    // The body goes out in cut-up pieces, so the parser cannot count on a chunk holding whole
    // events.
    server.enqueue(test::FakeResponse::stream(test::pieces(body, 7)));
    auto outcome = test::streamOnce(provider(), test::hello(), {}, "gpt-4o");
    ASSERT_TRUE(outcome.result) << outcome.result.error().message();
    // "toolCall" is reported for each fragment, which gives three events for two calls.
    // "reasoning" comes once, ahead of the first thinking text.
    EXPECT_EQ(outcome.events,
              (Events{"connected", "reasoning", "think:Think", "think:Thinking", "text:Hel",
                      "text:Hello", "toolCall", "toolCall", "toolCall"}));
    LLMResponse expected;
    expected.content = "Hello";
    expected.reasoning = "Thinking";
    expected.usage = TokenUsage{7, 3};
    // Fragments are joined by index and the calls sorted by it, so c0 comes first although c1
    // arrived first. The second piece of call 1 has an empty id and name, which must not overwrite
    // the earlier ones; its arguments join {"path": and "a"} into {"path":"a"}.
    expected.toolCalls = {{"c0", "read_file", "{}"}, {"c1", "write_file", "{\"path\":\"a\"}"}};
    EXPECT_EQ(*outcome.result, expected);
}

TEST_F(OpenAICompatibleProviderTest, HttpErrors) {
    struct Case {
        const char* name;
        test::FakeResponse response;
        int status;
        std::string body;
    } cases[] = {
        {"401 JSON", test::FakeResponse::json(401, R"({"error":{"message":"bad key"}})"), 401,
         R"({"error":{"message":"bad key"}})"},
        {"500 HTML, whole",
         test::FakeResponse::text(500, "<html><body>oops</body></html>", "text/html"), 500,
         "<html><body>oops</body></html>"},
        {"not UTF-8 gives empty text", test::FakeResponse::text(502, "bad \xff\xfe"), 502, ""},
        {"an echoed key is masked", test::FakeResponse::text(403, "key sk-test-1234 refused"), 403,
         "key *** refused"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        auto outcome = test::streamOnce(provider(), test::hello(), {}, "gpt-4o");
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error(), LLMFailure(LLMError::http(c.status, c.body)));
        // "connected" is held back until the status is known to be good, so a refused request
        // leaves no events at all.
        EXPECT_TRUE(outcome.events.empty());
    }
}

TEST_F(OpenAICompatibleProviderTest, StreamErrorEventFailsTheCall) {
    server.enqueue(test::FakeResponse::stream(
        {sse::openai::text("par"), "data: {\"error\":{\"message\":\"Upstream overloaded\"}}\n\n",
         sse::openai::text("x")}));
    auto outcome = test::streamOnce(provider(), test::hello(), {}, "gpt-4o");
    ASSERT_FALSE(outcome.result);
    // An error event inside a 200 stream fails the whole call, even though "par" has already been
    // shown. The "x" queued after it is not delivered.
    EXPECT_EQ(outcome.result.error().message(),
              "Could not read provider response: Upstream overloaded");
    EXPECT_EQ(outcome.events, (Events{"connected", "text:par"}));
}

TEST_F(OpenAICompatibleProviderTest, CutConnectionIsATransportError) {
    test::FakeResponse response =
        test::FakeResponse::stream({sse::openai::text("par"), "data: {\"choi"}, 20ms);
    response.cutConnection = true;
    server.enqueue(response);
    auto outcome = test::streamOnce(provider(), test::hello(), {}, "gpt-4o");
    ASSERT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.result.error().error()) << outcome.result.error().message();
    // A lost connection must not look like the user's own cancel, which callers may treat quite
    // differently. The half-written event at the end of the stream gives no text either.
    EXPECT_NE(outcome.result.error().error()->code, ErrorCode::Cancelled);
    // Whatever arrived before the cut stands (the fake may cut before the head is flushed).
    if (!outcome.events.empty()) {
        EXPECT_EQ(outcome.events, (Events{"connected", "text:par"}));
    }
}

TEST_F(OpenAICompatibleProviderTest, CancelMidStream) {
    std::vector<std::string> chunks;
    // Fifty chunks at 20 ms apiece would take about a second, which leaves plenty of the stream
    // unsent when the second one triggers the cancel.
    for (int i = 0; i < 50; ++i) chunks.push_back(sse::openai::text("x"));
    server.enqueue(test::FakeResponse::stream(chunks, 20ms));
    Cancellable cancel;
    auto recorder = std::make_shared<test::StreamRecorder>();
    LLMStreamCallbacks callbacks = recorder->callbacks();
    // Replaces just the text callback, so "connected" is still recorded. The lambda holds a copy
    // of cancel, and cancelling that copy stops the call, since copies share one state. The text
    // grows by one x a time, so size 2 is reached on the second chunk.
    callbacks.onText = [cancel, recorder](const std::string& text) {
        recorder->events.push_back("text:" + text);
        if (text.size() == 2) cancel.cancel();
    };
    LLMResult result = test::runUntilDone(
        provider()->stream(test::hello(), {}, "gpt-4o", std::move(callbacks), cancel));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled()) << result.error().message();
    // No third text follows, although more chunks were queued.
    EXPECT_EQ(recorder->events, (Events{"connected", "text:x", "text:xx"}));
}

TEST_F(OpenAICompatibleProviderTest, AddressRules) {
    // A trailing slash is kept, giving two slashes.
    server.enqueue(test::FakeResponse::stream({sse::done()}));
    // The path is simply appended to the base: "/v1/" plus "/chat/completions" gives
    // "/v1//chat/completions". A stream with nothing but the done marker succeeds with no content,
    // as nullopt and not as an empty string.
    auto slash = test::streamOnce(provider(server.url("/v1/")), test::hello(), {}, "gpt-4o");
    ASSERT_TRUE(slash.result) << slash.result.error().message();
    EXPECT_EQ(server.requests().at(0).rawPath, "/v1//chat/completions");
    EXPECT_EQ(slash.result->content, std::nullopt);

    // The key never goes over plain http to another host, nor to an address that is not the
    // web's: refused before anything is sent, with the text the settings show under the field.
    for (const char* base : {"http://[bad", "http://example.com/v1", "http://192.0.2.1/v1",
                             "ftp://example.com/v1", "example.com/v1"}) {
        SCOPED_TRACE(base);
        auto refused = test::streamOnce(provider(base), test::hello(), {}, "gpt-4o");
        ASSERT_FALSE(refused.result);
        EXPECT_EQ(refused.result.error(),
                  LLMFailure(LLMError::refused(OpenAICompatibleProvider::kInsecureBaseURL)));
        EXPECT_EQ(refused.result.error().message(), OpenAICompatibleProvider::kInsecureBaseURL);
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

// The first flag comes from an exact, case-sensitive match with the configured names, so "GPT-4o"
// loses it. The third is set for "o3-mini", which is not in the configuration, so it is worked out
// from the model name.
TEST_F(OpenAICompatibleProviderTest, Capabilities) {
    auto p = provider();
    EXPECT_EQ(p->capabilities("gpt-4o"), (ModelCapabilities{true, true, false}));
    EXPECT_EQ(p->capabilities("GPT-4o"), (ModelCapabilities{false, true, false}));
    EXPECT_EQ(p->capabilities("o3-mini"), (ModelCapabilities{false, true, true}));
    EXPECT_EQ(p->id(), "copilot");
    EXPECT_EQ(p->defaultModel(), "gpt-4o");
}

// fetch is the plain request beneath the provider: it adds no Authorization of its own, so callers
// must pass whatever the service needs.
TEST_F(OpenAICompatibleProviderTest, PostSendsExactlyTheGivenHeaders) {
    server.enqueue(test::FakeResponse::json(200, R"({"ok":true})"));
    auto reply = test::runUntilDone(provider_http::fetch(
        std::make_shared<HttpClient>(),
        {.url = server.url("/x"), .headers = {{"X-A", "1"}}, .body = R"({"a":1})"}, Cancellable()));
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(*reply, R"({"ok":true})");
    EXPECT_EQ(server.requests().at(0).body, R"({"a":1})");
    EXPECT_EQ(server.requests().at(0).header("X-A"), "1");
    EXPECT_EQ(server.requests().at(0).header("Authorization"), std::nullopt);

    auto bad = test::runUntilDone(
        provider_http::fetch(std::make_shared<HttpClient>(),
                             {.url = "http://[x?key=secret", .secret = "secret"}, Cancellable()));
    ASSERT_FALSE(bad);
    // The message is a fixed text without the address, because the address may carry the key in
    // its query, as it does here.
    EXPECT_EQ(bad.error().message(), "Could not read provider response: bad URL");
}

}  // namespace
}  // namespace qv
