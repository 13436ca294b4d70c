/*
 * Runs the hosted providers against a local fake server and checks what a failed call tells the
 * user: the key masked, long bodies cut with their size given, slow replies ended, and unusable
 * keys refused before anything is sent. backends() supplies one factory per provider, so the same
 * checks run over them in a loop. A test queues its replies on the server before the call that
 * consumes them, and the server's request list shows whether a call went out. The tests of limits
 * call provider_http directly, where small limits can be passed in.
 */
#include "Providers/ProviderHttp.h"

#include "Platform/Core/Json.h"
#include "Providers/AnthropicProvider.h"
#include "Providers/GeminiProvider.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Providers/OpenAIStreamReader.h"
#include "Providers/ProviderTestSupport.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

namespace sse = test::sse;

// The same constant is given to the provider and echoed by the fake replies; masking can only be
// seen to work while the two are equal.
constexpr const char* kKey = "key-0123456789";

struct Backend {
    const char* name;
    // Takes the address and key as arguments, so a test can point the provider at its own server
    // and also try an empty, malformed or different key.
    std::function<std::shared_ptr<LLMProvider>(std::string baseURL, std::string key)> make;
    // The name the refusal of a bad key gives.
    std::string providerName;
    // An error event inside a stream whose message echoes the key.
    std::string streamedError;
};

// The order matters: later tests take the OpenAI-compatible entry as backends()[1].
std::vector<Backend> backends() {
    // The factories hold the client by shared_ptr copy, so it lives on after this function returns
    // and is shared by the providers they make.
    auto http = std::make_shared<HttpClient>();
    const std::string echo = std::string("quota for ") + kKey;
    return {
        {"anthropic",
         [http](std::string url, std::string key) {
             return std::make_shared<AnthropicProvider>(std::move(key), std::move(url), http);
         },
         "Claude", sse::anthropic::error("overloaded_error", echo)},
        {"openai-compatible",
         [http](std::string url, std::string key) {
             // keyRequired is left at its default here. The test of a missing key expects this
             // entry to be refused, so that default has to demand a key.
             OpenAICompatibleProvider::Config config;
             config.id = "copilot";
             config.displayName = "GitHub Copilot";
             config.baseURL = std::move(url);
             config.apiKey = std::move(key);
             return std::make_shared<OpenAICompatibleProvider>(std::move(config), http);
         },
         "GitHub Copilot", sse::data(Json{{"error", Json{{"message", echo}}}})},
        {"gemini",
         [http](std::string url, std::string key) {
             return std::make_shared<GeminiProvider>(std::move(key), std::move(url), http);
         },
         "Gemini", sse::data(Json{{"error", Json{{"message", echo}}}})},
    };
}

// Whatever road a failure takes, no backend lets its key into an error text.
TEST(ProviderHttpTest, EveryHostedBackendMasksItsKeyOnEveryFailureRoad) {
    for (const Backend& backend : backends()) {
        SCOPED_TRACE(backend.name);
        test::FakeServer server;
        auto provider = backend.make(server.url(), kKey);

        server.enqueue(test::FakeResponse::text(401, std::string("bad key ") + kKey));
        auto refused = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(refused.result);
        // Comparing the whole error shows that the status and the rest of the body survive and
        // that the key alone is replaced.
        EXPECT_EQ(refused.result.error(), LLMFailure(LLMError::http(401, "bad key ***")));

        // complete() is a separate way in from streaming, so it gets its own queued reply and must
        // produce the same error.
        server.enqueue(test::FakeResponse::text(401, std::string("bad key ") + kKey));
        LLMResult plain =
            test::runUntilDone(provider->complete(test::hello(), {}, "m", Cancellable()));
        ASSERT_FALSE(plain);
        EXPECT_EQ(plain.error(), LLMFailure(LLMError::http(401, "bad key ***")));

        // Here the HTTP status is a success and the failure comes as an event inside the stream,
        // so the text passes through the stream reader instead of the error body handling.
        server.enqueue(test::FakeResponse::stream({backend.streamedError}));
        auto streamed = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(streamed.result);
        EXPECT_EQ(streamed.result.error().message().find(kKey), std::string::npos)
            << streamed.result.error().message();
        // Looking for the mask as well keeps the check above from passing on a message that merely
        // lost the server's text.
        EXPECT_NE(streamed.result.error().message().find("quota for ***"), std::string::npos)
            << streamed.result.error().message();

        // The bracket is never closed, so the address cannot be parsed. The key is part of the
        // address itself, and an error that quotes the address must mask it too.
        auto badAddress = test::streamOnce(backend.make(std::string("http://[") + kKey, kKey),
                                           test::hello(), {}, "m");
        ASSERT_FALSE(badAddress.result);
        EXPECT_EQ(badAddress.result.error().message().find(kKey), std::string::npos)
            << badAddress.result.error().message();
        // The refused stream, the plain call and the streamed error make three requests; the call
        // with the bad address sent none.
        EXPECT_EQ(server.requests().size(), 3u);
    }
}

// A server or proxy that ignores the request for a stream and answers with a plain body: the
// call fails quoting the start of that body, where it used to end as an empty success. A stream
// that is only labelled wrongly is still read as one.
TEST(ProviderHttpTest, APlainReplyWhereAStreamWasAskedIsAnErrorQuotingItsStart) {
    // Well-formed JSON with a complete answer in it, and still an error when a stream was asked
    // for. The 400 filler letters make it longer than the 300 characters quoted, so the cut falls
    // inside them.
    const std::string answer =
        R"({"choices":[{"message":{"role":"assistant","content":"The whole answer )" +
        std::string(400, 'a') + R"("}}]})";
    for (const Backend& backend : backends()) {
        SCOPED_TRACE(backend.name);
        test::FakeServer server;
        auto provider = backend.make(server.url(), kKey);

        server.enqueue(test::FakeResponse::json(200, answer));
        auto plain = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(plain.result);
        EXPECT_EQ(plain.result.error(),
                  LLMFailure(LLMError::decoding("the reply is not an event stream: " +
                                                answer.substr(0, 300))));
        EXPECT_EQ(plain.result.error().message(),
                  "Could not read provider response: the reply is not an event stream: " +
                      answer.substr(0, 300));

        // An empty reply has nothing to quote, but must still fail instead of passing for a
        // finished, empty answer.
        server.enqueue(test::FakeResponse::text(200, "", "text/html"));
        auto empty = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(empty.result);
        EXPECT_EQ(empty.result.error(),
                  LLMFailure(LLMError::decoding("the reply is not an event stream: ")));

        // The type is not that of an event stream and the first piece is only a blank line, so
        // neither can settle what the body is; the event follows in the next piece.
        server.enqueue(test::FakeResponse::stream({"\n", backend.streamedError},
                                                  std::chrono::milliseconds(0),
                                                  "application/octet-stream"));
        auto mislabelled = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(mislabelled.result);
        EXPECT_NE(mislabelled.result.error().message().find("quota for ***"), std::string::npos)
            << mislabelled.result.error().message();
    }
}

TEST(ProviderHttpTest, AKeyWithAControlCharacterIsRefusedBeforeAnyRequest) {
    for (const Backend& backend : backends()) {
        // A line break at the end is what a careless copy leaves behind; the tab shows that the
        // check looks inside the key and at other control characters too.
        for (const std::string bad : {"tok\n", "tok\r", "to\tk"}) {
            // PrintToString escapes the control character, which keeps the trace on one line and
            // tells the cases apart.
            SCOPED_TRACE(std::string(backend.name) + " " + testing::PrintToString(bad));
            test::FakeServer server;
            // Making the provider with a bad key works; the refusal comes as the result of each
            // call.
            auto provider = backend.make(server.url(), bad);
            const LLMFailure refused(LLMError::badKey(backend.providerName));
            auto streamed = test::streamOnce(provider, test::hello(), {}, "m");
            ASSERT_FALSE(streamed.result);
            EXPECT_EQ(streamed.result.error(), refused);
            EXPECT_EQ(streamed.result.error().message(),
                      "The API key for " + backend.providerName +
                          " contains a line break or another control character. Paste it "
                          "again in Settings \u2192 AI Provider.");
            LLMResult plain =
                test::runUntilDone(provider->complete(test::hello(), {}, "m", Cancellable()));
            ASSERT_FALSE(plain);
            EXPECT_EQ(plain.error(), refused);
            // Holds for both calls together: neither the stream nor the plain call reached the
            // server.
            EXPECT_TRUE(server.requests().empty());
        }
    }
}

// A hosted service answers a request without a key with a bare 401 or a dropped connection: the
// user is told instead which key is missing and where it goes, and nothing is sent.
TEST(ProviderHttpTest, AHostedBackendWithoutAKeySaysSoBeforeAnyRequest) {
    for (const Backend& backend : backends()) {
        SCOPED_TRACE(backend.name);
        test::FakeServer server;
        // An empty string stands for "no key set" and gets an error of its own, different from the
        // one for a malformed key.
        auto provider = backend.make(server.url(), "");
        auto streamed = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(streamed.result);
        EXPECT_EQ(streamed.result.error(), LLMFailure(LLMError::noKey(backend.providerName)));
        EXPECT_EQ(streamed.result.error().message(),
                  "No API key set for " + backend.providerName +
                      ". Add one in Settings \u2192 AI Provider.");
        EXPECT_TRUE(server.requests().empty());
    }
}

// A custom endpoint may be a server on this machine that takes no key: its request goes out.
TEST(ProviderHttpTest, ACustomEndpointWithoutAKeyIsAsked) {
    test::FakeServer server;
    server.enqueue(test::FakeResponse::stream({sse::openai::text("ok") + sse::done()}));
    OpenAICompatibleProvider::Config config;
    config.id = "custom";
    config.displayName = "Custom";
    config.baseURL = server.url("/v1");
    // This switch lifts the refusal tested above. apiKey is left unset, and the one request
    // counted at the end shows that the call really went out.
    config.keyRequired = false;
    auto provider =
        std::make_shared<OpenAICompatibleProvider>(config, std::make_shared<HttpClient>());
    auto streamed = test::streamOnce(provider, test::hello(), {}, "m");
    ASSERT_TRUE(streamed.result) << streamed.result.error().message();
    ASSERT_EQ(server.requests().size(), 1u);
}

// An error body is kept up to a bound, its start shown and its size given after it; a body
// within the bound is kept whole, and the key is masked in what is kept.
TEST(ProviderHttpTest, AnErrorBodyIsReadUpToABound) {
    const std::size_t bound = provider_http::kErrorBodyBytes;
    const std::string start(bound, 'a');
    const std::string key = kKey;
    // Splits a body into pieces added to an otherwise empty reply, which is how a body is sent
    // without its length announced. substr stops at the end of the body, so a last piece may be
    // shorter.
    auto chunked = [](const std::string& body, std::size_t piece) {
        test::FakeResponse response = test::FakeResponse::text(500, "");
        for (std::size_t at = 0; at < body.size(); at += piece) {
            response.chunks.push_back(body.substr(at, piece));
        }
        return response;
    };
    // The size given is that of the body as sent, while the cut is made on the masked text. With
    // the 14-character key across the bound, bound - 5 letters and the 3 of the mask leave room
    // for 2 of the 100 'z', and the size is bound - 5 + 14 + 100 = bound + 109. The two-byte
    // letter starting at bound - 1 would be split by the cut, so it is left out whole: bound - 1
    // letters are shown, of bound + 4 bytes. A body that is not UTF-8 is shown as empty.
    struct Case {
        const char* name;
        test::FakeResponse response;
        std::string shown;
    } cases[] = {
        {"short, whole", test::FakeResponse::text(500, std::string("bad key ") + kKey),
         "bad key ***"},
        {"exactly the bound, whole", test::FakeResponse::text(500, start), start},
        {"one byte over, with a length", test::FakeResponse::text(500, start + "b"),
         start + "... (" + std::to_string(bound + 1) + " bytes)"},
        {"a megabyte in pieces, without a length",
         chunked(std::string(1024 * 1024, 'c'), 64 * 1024),
         std::string(bound, 'c') + "... (1048576 bytes)"},
        {"a character across the bound",
         test::FakeResponse::text(500, std::string(bound - 1, 'a') + "\u00e9" + "zzz"),
         std::string(bound - 1, 'a') + "... (" + std::to_string(bound + 4) + " bytes)"},
        {"the key in the kept start", test::FakeResponse::text(500, kKey + std::string(bound, 'k')),
         "***" + std::string(bound - 3, 'k') + "... (" + std::to_string(bound + key.size()) +
             " bytes)"},
        {"the key across the bound, masked whole",
         test::FakeResponse::text(500, std::string(bound - 5, 'a') + kKey + std::string(100, 'z')),
         std::string(bound - 5, 'a') + "***zz... (" + std::to_string(bound - 5 + key.size() + 100) +
             " bytes)"},
        {"not UTF-8", test::FakeResponse::text(500, "caf\xE9"), ""},
    };
    // Not const, because the response is moved out of the case into the server's queue.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeServer server;
        auto provider = backends()[1].make(server.url(), kKey);
        server.enqueue(std::move(c.response));
        auto failed = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(failed.result);
        EXPECT_EQ(failed.result.error(), LLMFailure(LLMError::http(500, c.shown)));
    }
}

// The road's own limits, given small: a reply that trickles (an error body dripped, a stream that
// sends a byte now and then) is cut, a chunked error body past the count says "more than", and a
// reply read whole is held to its bound.
TEST(ProviderHttpTest, TricklingAndEndlessRepliesAreCutWithTheirSizeSaid) {
    using namespace std::chrono_literals;
    const std::size_t bound = provider_http::kErrorBodyBytes;
    // At 20 ms apiece, 5,000 pieces would take 100 seconds. A call that returns quickly has
    // therefore been cut by its limit and did not reach the end of the body.
    std::vector<std::string> drops(5'000, "d");
    // Starts from a streamed response to get the pieces and the delay, then turns it into a
    // plain-text failure by overwriting the status and type.
    auto errorWith = [](std::vector<std::string> chunks, std::chrono::milliseconds delay) {
        test::FakeResponse response = test::FakeResponse::stream(std::move(chunks), delay);
        response.status = 500;
        response.contentType = "text/plain";
        return response;
    };
    auto call = [](const test::FakeServer& server, provider_http::Limits limits) {
        provider_http::Call c;
        c.url = server.url("/v1/chat/completions");
        c.body = "{}";
        // The secret is the text to be masked in errors; a direct call has to name it, as no
        // provider does so here.
        c.secret = kKey;
        c.providerName = "Test";
        c.limits = limits;
        return c;
    };
    // Goes through the same stream function with a real reader but without a provider, so that
    // each block can set only the limit it is about and leave the others at their defaults.
    auto streamed = [&](test::FakeServer& server, provider_http::Limits limits) {
        return test::runUntilDone(provider_http::stream(
            std::make_shared<HttpClient>(), call(server, limits),
            [](LLMStreamCallbacks callbacks) {
                return std::make_shared<OpenAIStreamReader>(std::move(callbacks));
            },
            LLMStreamCallbacks{}, Cancellable()));
    };

    {
        SCOPED_TRACE("a chunked error body past the count");
        test::FakeServer server;
        server.enqueue(errorWith(std::vector<std::string>(48, std::string(1024, 'c')), 0ms));
        // 48 pieces of 1,024 bytes are 49,152 bytes, past the count of 32,768. Counting stops
        // there, so the size is given as "more than" that number, while the start shown is still
        // the full bound.
        auto failed = streamed(server, {.errorBodyCount = 32 * 1024});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), LLMFailure(LLMError::http(500, std::string(bound, 'c') +
                                                                     "... (more than 32768 bytes)")));
    }
    {
        SCOPED_TRACE("an error body that drips");
        test::FakeServer server;
        // A longer first piece lets the check on the start of the body hold from the first arrival
        // on, however many drops follow.
        drops.front() = "ddd";
        server.enqueue(errorWith(drops, 20ms));
        // 300 ms leaves time for roughly 15 drops. The exact number depends on timing, so the
        // checks below look at the start and at the words "at least", not at a full text.
        auto failed = streamed(server, {.errorBody = 300ms});
        ASSERT_FALSE(failed);
        const LLMError* error = failed.error().llmError();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->status, 500);
        EXPECT_TRUE(error->body.starts_with("ddd")) << error->body;
        EXPECT_NE(error->body.find("... (at least "), std::string::npos) << error->body;
    }
    {
        SCOPED_TRACE("a stream that drips");
        test::FakeServer server;
        std::vector<std::string> comments(5'000, ":\n");
        server.enqueue(test::FakeResponse::stream(comments, 20ms));
        // Two bytes every 20 ms come nowhere near a million in a 100 ms window. The comment lines
        // do keep bytes arriving, so a limit on silence alone would not end this stream.
        auto failed = streamed(server, {.leastRateBytes = 1'000'000, .leastRateWindow = 100ms});
        ASSERT_FALSE(failed);
        // This failure is carried as a general error with a code, unlike the HTTP failures above,
        // which are LLM errors; the pointer is checked before it is read.
        ASSERT_NE(failed.error().error(), nullptr);
        EXPECT_EQ(failed.error().error()->code, ErrorCode::TimedOut);
    }
    {
        SCOPED_TRACE("a reply read whole past its bound");
        test::FakeServer server;
        // Blanks before "{}" are valid JSON, so the size alone can make this fail: 5,002 bytes
        // against a limit of 4,096.
        server.enqueue(test::FakeResponse::json(200, std::string(5000, ' ') + "{}"));
        auto fetched = test::runUntilDone(provider_http::fetch(
            std::make_shared<HttpClient>(), call(server, {.maxReplyBytes = 4096}), Cancellable()));
        ASSERT_FALSE(fetched);
        ASSERT_NE(fetched.error().error(), nullptr);
        EXPECT_EQ(fetched.error().error()->code, ErrorCode::TooLarge);
    }
}

// A key a server echoes into what an error quotes is masked before the quote is cut: echoed twice
// in a long error body (the first mask shortens the text, so the cut reaches into the second
// echo), or across the 300th character of a reply that is not an event stream.
TEST(ProviderHttpTest, AKeyEchoedWhereAnErrorIsCutNeverShowsInPart) {
    const std::string key = "sk-proj-A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0U1v";
    const std::size_t bound = provider_http::kErrorBodyBytes;
    // Looks for each run of four characters from the key, since a cut through an echo would leave
    // a fragment that a search for the whole key misses.
    auto showsPartOfKey = [&](const std::string& text) {
        for (std::size_t at = 0; at + 4 <= key.size(); ++at) {
            if (text.find(key.substr(at, 4)) != std::string::npos) return true;
        }
        return false;
    };
    struct Case {
        std::string name;
        test::FakeResponse response;
    };
    std::vector<Case> cases;
    // Offsets count from the start of the raw body. Masking the first echo takes 51 characters
    // down to 3 and moves the second one 48 forward: an echo at bound + 20 lands at bound - 28,
    // and one at bound + 47 at bound - 1, just inside the cut. The filler length is second minus
    // the key's length, so no offset may be smaller than the key.
    for (std::size_t second : {bound - 30, bound - 3, bound + 2, bound + 20, bound + 47}) {
        cases.push_back({"error body, the key at the start and at " + std::to_string(second),
                         test::FakeResponse::text(500, key + std::string(second - key.size(), '.') +
                                                           key + std::string(200, '.'))});
    }
    // The quote ends after 300 characters. A key at 280 would show its first 20 characters if the
    // cut came before the masking, one at 250 ends a single character past the cut, and one at 300
    // starts right behind it.
    for (std::size_t at : {0, 250, 280, 299, 300}) {
        cases.push_back(
            {"plain reply, the key at character " + std::to_string(at),
             test::FakeResponse::json(200, std::string(at, '.') + key + std::string(600, '.'))});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeServer server;
        auto provider = backends()[1].make(server.url(), key);
        server.enqueue(std::move(c.response));
        auto failed = test::streamOnce(provider, test::hello(), {}, "m");
        ASSERT_FALSE(failed.result);
        const std::string message = failed.result.error().message();
        // The wording differs between the two kinds of reply, so only the absence of key fragments
        // is checked, and the message is printed if one turns up.
        EXPECT_FALSE(showsPartOfKey(message)) << message;
    }
}

}  // namespace
}  // namespace qv
