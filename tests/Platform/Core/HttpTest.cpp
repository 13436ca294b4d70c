/*
 * Runs the HTTP client against a fake local server and checks replies, streaming, limits,
 * cancellation and the rules for credentials. Each request is a coroutine that runUntilDone drives
 * to its result; failures come back as an error with a code and a detail text, not as exceptions.
 * Streamed replies go through readLines, which passes raw chunks to a LineSplitter and collects
 * whole lines. A reply is queued or routed on the server before the request that will need it is
 * sent.
 */
#include "Platform/Core/Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Platform/Core/Async.h"
#include "Platform/Core/HttpBackend.h"
#include "Platform/Core/LineSplitter.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"

using namespace std::chrono_literals;

namespace qv {
namespace {

// Both parameters are taken by value so that they live in the coroutine's frame; callers pass
// temporaries, and the request is still in use after each suspension.
Task<Result<std::vector<std::string>>> readLines(HttpClient client, HttpRequest request) {
    auto stream = co_await client.open(std::move(request));
    if (!stream) co_return std::unexpected(stream.error());
    std::vector<std::string> lines;
    auto keep = [&lines](std::string_view line) { lines.emplace_back(line); };
    LineSplitter splitter;
    for (;;) {
        auto chunk = co_await stream->readChunk();
        // An error part-way discards the lines gathered so far, so a caller gets either the whole
        // stream or the error.
        if (!chunk) co_return std::unexpected(chunk.error());
        // A successful read with an empty optional marks the end of the stream.
        if (!*chunk) break;
        splitter.feed(**chunk, keep);
    }
    // Hands over a last line that had no break after it; without this call it would be lost.
    splitter.finish(keep);
    co_return lines;
}

// libsoup comes with the first request, from the module beside the program; a client made
// before then holds no session, so making one loads nothing.
TEST(HttpTest, TheFirstRequestLoadsTheHttpModule) {
    test::FakeServer server;
    server.route("GET", "/first",
                 [](const test::FakeRequest&) { return test::FakeResponse::json(200, "{}"); });
    HttpClient client;
    auto reply = test::runUntilDone(client.send({.url = server.url("/first")}));
    ASSERT_TRUE(reply.has_value()) << reply.error().detail;
    EXPECT_EQ(reply->status, 200);
    const modules::Loaded<HttpBackend>& loaded = http_module::shared();
    ASSERT_NE(loaded.object, nullptr) << loaded.error;
    // The first candidate must lie in the folder of the running program, which /proc/self/exe
    // gives whatever the working directory is.
    EXPECT_EQ(modules::candidatePaths(http_module::spec()).front(),
              (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quorvane-http.so")
                  .string());
}

TEST(HttpTest, SendsJsonAndReadsTheReply) {
    test::FakeServer server;
    server.route("POST", "/v1/echo", [](const test::FakeRequest& r) {
        return test::FakeResponse::json(201, "{\"got\":" + r.body + "}");
    });
    HttpClient client;
    HttpRequest request{.method = "POST",
                        .url = server.url("/v1/echo?x=1"),
                        .headers = {{"X-Test", "yes"}},
                        .body = "{\"a\":1}"};
    auto reply = test::runUntilDone(client.send(request));
    ASSERT_TRUE(reply.has_value()) << reply.error().detail;
    EXPECT_EQ(reply->status, 201);
    EXPECT_EQ(reply->body, "{\"got\":{\"a\":1}}");
    EXPECT_EQ(reply->header("content-type"), "application/json");
    // An assertion rather than an expectation, because the next line indexes the list.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& seen = server.requests()[0];
    EXPECT_EQ(seen.query, "x=1");
    EXPECT_EQ(seen.header("x-test"), "yes");
    // The request above sets no Content-Type, so this value was added by the client.
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
}

TEST(HttpTest, StreamedLinesArriveInOrderAcrossAwkwardChunks) {
    test::FakeServer server;
    // Breaks split inside CRLF, lines split over chunks, bare CR and a last line without a break.
    server.enqueue(test::FakeResponse::stream(
        {"data: one\r", "\ndata: t", "wo\n\n", "data: three\rdata: four\r\n", "tail"}, 5ms));
    auto lines = test::runUntilDone(readLines(HttpClient(), {.url = server.url("/stream")}));
    ASSERT_TRUE(lines.has_value()) << lines.error().detail;
    // The LF that opens the second chunk completes the CR before it and adds no empty line. The
    // two LFs after "wo" end that line and then give one empty line.
    EXPECT_EQ(*lines, (std::vector<std::string>{"data: one", "data: two", "", "data: three",
                                                "data: four", "tail"}));
}

TEST(HttpTest, LineSplitterGivesTheSameLinesAtEveryByteBoundary) {
    const std::string input = "a\r\nbb\rc\n\r\n\rddd\neee";
    // After c, the CRLF and the lone CR each end an empty line, which gives the two empty strings.
    // The eee has no break and comes from finish.
    const std::vector<std::string> expected{"a", "bb", "c", "", "", "ddd", "eee"};
    // Includes both ends, where one of the feeds is empty, and a cut of 2, which falls between the
    // CR and LF after a.
    for (size_t cut = 0; cut <= input.size(); ++cut) {
        SCOPED_TRACE(cut);
        LineSplitter s;
        std::vector<std::string> got;
        auto keep = [&got](std::string_view line) { got.emplace_back(line); };
        s.feed(std::string_view(input).substr(0, cut), keep);
        s.feed(std::string_view(input).substr(cut), keep);
        s.finish(keep);
        EXPECT_EQ(got, expected);
        got.clear();
        // A second finish must give nothing: the first one has to clear the pending text.
        s.finish(keep);
        EXPECT_TRUE(got.empty());
    }
}

TEST(HttpTest, HeaderWithALineBreakIsRefusedBeforeAnythingIsSent) {
    test::FakeServer server;
    // CR, LF and NUL are each refused in a value, and a line break in a name too. The NUL case
    // passes its length, since the string would otherwise stop after a.
    const std::vector<HttpHeader> cases = {
        {"Authorization", "Bearer tok\n"},
        {"Authorization", "Bearer tok\r"},
        {"X-Key", "a\r\nX-Injected: 1"},
        {"X-Key", std::string("a\0b", 3)},
        {"X-Bad\nName", "v"},
    };
    for (const HttpHeader& header : cases) {
        SCOPED_TRACE(testing::PrintToString(header.name + ": " + header.value));
        auto reply =
            test::runUntilDone(HttpClient().send({.url = server.url("/x"), .headers = {header}}));
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error().code, ErrorCode::InvalidInput);
        // The error text must not repeat the header value, as that would carry the token into any
        // log that prints the error.
        EXPECT_EQ(reply.error().detail.find("tok"), std::string::npos) << reply.error().detail;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpTest, CancelledRequestEndsPromptly) {
    test::FakeServer server;
    // An answer an hour late: a request that waited for it would outlast the wait's bound.
    auto slow = test::FakeResponse::json(200, "{}");
    slow.delay = 1h;
    server.enqueue(slow);
    HttpClient client;
    Cancellable cancel;
    // Late enough that the fake has seen the request on a loaded machine; it must see it.
    TimeoutSource trigger(500ms, [cancel] { cancel.cancel(); });
    auto reply = test::runUntilDone(client.send({.url = server.url("/slow")}, cancel));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().code, ErrorCode::Cancelled);
}

TEST(HttpTest, RequestPastItsTimeoutFailsWithTimedOut) {
    test::FakeServer server;
    auto slow = test::FakeResponse::json(200, "{}");
    slow.delay = 10s;
    server.enqueue(slow);
    auto reply =
        // Long enough for the request to reach the fake on a loaded machine, which must see it.
        test::runUntilDone(HttpClient().send({.url = server.url("/slow"), .timeout = 1s}));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().code, ErrorCode::TimedOut);
}

TEST(HttpTest, StalledStreamTimesOutBetweenChunks) {
    test::FakeServer server;
    // The pause of 5 s between chunks is longer than the 1 s timeout, so the limit applies while a
    // stream is being read and not just while waiting for its head.
    server.enqueue(test::FakeResponse::stream({"first\n", "second\n"}, 5s));
    auto lines =
        test::runUntilDone(readLines(HttpClient(), {.url = server.url("/s"), .timeout = 1s}));
    ASSERT_FALSE(lines.has_value());
    EXPECT_EQ(lines.error().code, ErrorCode::TimedOut);
}

// A byte now and then keeps the idle limit from ever passing; the total limit and the floor on
// the rate cut such a reply all the same, while a reply that keeps pace is read whole.
TEST(HttpTest, ATricklingReplyIsCutByItsTotalLimitOrItsLeastRate) {
    // Sent 20 ms apart, 2,000 single bytes would take about 40 s, far past the limits below.
    std::vector<std::string> drops(2'000, "x");
    // The idle timeout of 1h takes that limit out of play, so each failing case can be cut only by
    // the limit it names. For the least rate, about 5 bytes arrive per 100 ms window where
    // 1,000,000 are asked for; at pace, one byte an hour is enough.
    struct Case {
        const char* name;
        HttpRequest request;
        test::FakeResponse response;
        std::optional<std::string> detail;
    } cases[] = {
        {"past the total limit",
         {.timeout = 1h, .totalTimeout = 300ms},
         test::FakeResponse::stream(drops, 20ms),
         "the reply did not finish within the time limit"},
        {"a head that never comes, past the total limit",
         {.timeout = 1h, .totalTimeout = 300ms},
         [] {
             // held is a field of the response, so a lambda called on the spot builds the value
             // inside the initializer.
             test::FakeResponse held;
             held.held = true;
             return held;
         }(),
         "the reply did not finish within the time limit"},
        {"below the least rate",
         {.timeout = 1h, .leastRateBytes = 1'000'000, .leastRateWindow = 100ms},
         test::FakeResponse::stream(drops, 20ms),
         "the reply came too slowly"},
        {"at pace", {.timeout = 1h, .leastRateBytes = 1, .leastRateWindow = 1h},
         test::FakeResponse::stream({"a", "b", "c"}, 5ms), std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeServer server;
        server.enqueue(std::move(c.response));
        // Set here and not in the table, because each case starts its own server.
        c.request.url = server.url("/drip");
        auto reply = test::runUntilDone(HttpClient().send(c.request));
        if (!c.detail) {
            ASSERT_TRUE(reply.has_value()) << reply.error().detail;
            EXPECT_EQ(reply->body, "abc");
            continue;
        }
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error().code, ErrorCode::TimedOut);
        // All the limits share the TimedOut code, so the detail alone tells which one cut the
        // reply.
        EXPECT_EQ(reply.error().detail, *c.detail);
    }
}

// A body past the request's bound is refused, read no further than the bound (a stated length
// refuses it before any of it is read), and the error names the bound.
TEST(HttpTest, ABodyPastItsBoundIsRefused) {
    // 64 pieces of 1,024 bytes make 65,536, sixteen times the bound, with no stated length to
    // refuse the reply by in advance.
    std::vector<std::string> pieces(64, std::string(1024, 'p'));
    struct Case {
        const char* name;
        test::FakeResponse response;
        bool refused;
    } cases[] = {
        {"stated length over", test::FakeResponse::text(200, std::string(4097, 's')), true},
        {"chunked, no length, over", test::FakeResponse::stream(pieces), true},
        {"exactly the bound", test::FakeResponse::text(200, std::string(4096, 's')), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeServer server;
        server.enqueue(std::move(c.response));
        // The bound is inclusive: a body of 4,096 bytes is accepted and one of 4,097 is refused.
        auto reply =
            test::runUntilDone(HttpClient().send({.url = server.url("/big"), .maxBodyBytes = 4096}));
        if (!c.refused) {
            ASSERT_TRUE(reply.has_value()) << reply.error().detail;
            EXPECT_EQ(reply->body.size(), 4096u);
            continue;
        }
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error().code, ErrorCode::TooLarge);
        EXPECT_EQ(reply.error().detail, "the reply is more than 4096 bytes");
    }
}

TEST(HttpTest, CutConnectionIsAnError) {
    test::FakeServer server;
    auto cut = test::FakeResponse::stream({"data: partial\n"});
    cut.cutConnection = true;
    server.enqueue(cut);
    auto lines = test::runUntilDone(readLines(HttpClient(), {.url = server.url("/cut")}));
    ASSERT_FALSE(lines.has_value());
    // The exact code is left open, but it must not be Cancelled, since nobody cancelled. If the
    // cut passed for a normal end, readLines would return the partial data as a complete reply.
    EXPECT_NE(lines.error().code, ErrorCode::Cancelled);
}

TEST(HttpTest, CredentialsOnlyOverHttpsOrLoopbackAndNeverRedirected) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.example.com/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:9/x", true},
        {"http://127.9.9.9/x", true},
        {"http://api.example.com/x", false},
        {"http://10.0.0.1/x", false},
        {"ftp://example.com/x", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(checkCredentialUrl(c.url).has_value(), c.allowed);
    }

    test::FakeServer server;
    auto redirect = test::FakeResponse::json(302, "");
    redirect.headers.push_back({"Location", server.url("/elsewhere")});
    // A followed redirect would be a request the server has no reply for, failing the test.
    server.enqueue(redirect);
    auto reply = test::runUntilDone(HttpClient().send({.url = server.url("/keyed"),
                                                       .headers = {{"Authorization", "Bearer k"}},
                                                       .carriesCredentials = true}));
    ASSERT_TRUE(reply.has_value());
    // The redirect itself is handed to the caller as the reply; it does not count as an error.
    EXPECT_EQ(reply->status, 302);
    EXPECT_EQ(server.requests().size(), 1u);

    auto refused = test::runUntilDone(
        HttpClient().send({.url = "http://192.0.2.1/x", .carriesCredentials = true}));
    ASSERT_FALSE(refused.has_value());
    // InvalidInput rather than Network shows that the address was refused by the credential rule
    // and not by a failed connection.
    EXPECT_EQ(refused.error().code, ErrorCode::InvalidInput);
}

TEST(HttpTest, ConnectionRefusedIsANetworkError) {
    int port = 0;
    {
        // Borrows a port that was free a moment ago. The server ends with this block, so nothing
        // should be listening there when the request is made.
        test::FakeServer gone;
        port = gone.port();
    }
    auto reply = test::runUntilDone(
        HttpClient().send({.url = "http://127.0.0.1:" + std::to_string(port) + "/"}));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().code, ErrorCode::Network);
}

}  // namespace
}  // namespace qv
