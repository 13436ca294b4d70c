#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Platform/Core/Http.h"

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace qv::test {

struct FakeRequest {
    std::string method;
    std::string path;  // decoded path, as the server saw it
    // The path percent-encoded again. libsoup keeps no wire form, so "%2F" comes back as "/".
    std::string rawPath;
    std::string query;  // raw query without "?", empty when none
    std::vector<HttpHeader> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const {
        return findHeader(headers, name);
    }
};

struct FakeResponse {
    int status = 200;
    std::vector<HttpHeader> headers;
    std::string contentType = "application/json";
    std::string body;
    // When set, the body goes out in these pieces (chunked transfer), one every chunkDelay.
    std::vector<std::string> chunks;
    std::chrono::milliseconds chunkDelay{0};
    // Wait before answering at all.
    std::chrono::milliseconds delay{0};
    // Drop the connection after the chunks instead of ending the body properly.
    bool cutConnection = false;
    // Never answer while the server lives, or until the test calls releaseHeld(): a reply
    // still on its way for as long as the test needs, whatever the machine's speed.
    bool held = false;
    // Send the head, then hold the body for as long as the server lives: a reply that starts
    // and never goes on.
    bool headOnly = false;

    static FakeResponse json(int status, std::string body);
    static FakeResponse text(int status, std::string body, std::string contentType = "text/plain");
    // A server-sent-events body sent in the given pieces.
    static FakeResponse stream(std::vector<std::string> chunks,
                               std::chrono::milliseconds chunkDelay = std::chrono::milliseconds(0),
                               std::string contentType = "text/event-stream");
};

// A scripted HTTP server on 127.0.0.1 with an ephemeral port, served from the default main
// context. Routes answer first; other requests take queued responses in order; anything else gets
// a 599 with "no scripted response" and is recorded as unexpected. The running test fails when
// the server goes away after an unexpected request or with queued responses left unused.
class FakeServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(std::string_view path = "") const;
    int port() const { return port_; }

    void enqueue(FakeResponse response);
    void route(std::string method, std::string path, Handler handler);
    // Called for every request before it is answered, to check protocol invariants.
    void onRequest(std::function<void(const FakeRequest&)> check);

    const std::vector<FakeRequest>& requests() const { return requests_; }
    size_t unexpectedRequests() const { return unexpected_.size(); }
    // Responses still queued and not yet asked for.
    size_t pendingResponses() const { return queue_.size(); }
    // Requests whose exchange is over: the answer written to the socket, or the client gone.
    // A client in this process sees an answer within the main-loop turns that follow, so a
    // test that waits for this count and then drains the loop knows every answer was read.
    size_t answered() const { return *answered_; }
    // Requests whose held response has not been released.
    size_t held() const { return held_.size(); }
    // Of those, the ones whose client still waits (it has not closed its connection).
    size_t heldForAWaitingClient() const;
    // Sends every held response as if it had not been held, in the order they came.
    void releaseHeld();
    // Waits until at least `atLeast` requests came and every one was answered, then runs the
    // main loop until the client has read what came back. Fails the test, naming the call's
    // line, when that never happens.
    void waitForEveryAnswer(size_t atLeast = 1,
                            std::source_location where = std::source_location::current());

private:
    static void handle(SoupServer*, SoupServerMessage*, const char*, GHashTable*, void*);
    void respond(SoupServerMessage* msg, FakeResponse response);

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::deque<FakeResponse> queue_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::function<void(const FakeRequest&)> check_;
    std::vector<FakeRequest> requests_;
    std::vector<std::string> unexpected_;
    std::shared_ptr<size_t> answered_ = std::make_shared<size_t>(0);
    struct Held {
        SoupServerMessage* message;  // kept alive by `start`
        std::function<void()> start;
    };
    std::vector<Held> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv::test
