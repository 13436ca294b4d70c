/*
 * Drives the on-device path at two levels. OnDeviceProvider runs over a scripted model, which
 * shows how availability, reply text and errors become stream events, a result or a call to a
 * fallback provider. LocalRuntimeModel then runs against fake HTTP servers, which shows the
 * request it sends, how it reads replies and time limits, and which address it agrees to talk to.
 * That last part relies on injected owner and resolve functions that log their arguments, so a
 * test can compare what was checked with what the server received.
 */
#include "Providers/OnDeviceProvider.h"

#include "Engine/ScriptedProvider.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Providers/ProviderTestSupport.h"
#include "Support/FakeModelRuntime.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {
namespace {

using Events = std::vector<std::string>;

// Answers with a scripted reply and records what it was asked.
class ScriptedModel final : public OnDeviceModel {
public:
    OnDeviceAvailability availability() const override { return availability_; }
    // Logs the question before answering, so a scripted failure leaves an entry in asked as well.
    // The reply is copied out, not moved, and keeps answering until a test sets another.
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable) override {
        asked.push_back({std::move(instructions), std::move(prompt)});
        co_return reply;
    }

    OnDeviceAvailability availability_ = OnDeviceAvailability::Available;
    Result<std::string> reply = std::string();
    // One pair for each call, instructions first and prompt second. An empty list proves the model
    // was not consulted.
    std::vector<std::pair<std::string, std::string>> asked;
};

TEST(OnDeviceProvider, UnavailableModelFailsBeforeBuildingThePrompt) {
    for (auto state : {OnDeviceAvailability::NotEnabled, OnDeviceAvailability::NotSupported}) {
        auto model = std::make_shared<ScriptedModel>();
        model->availability_ = state;
        // No fallback is passed, so unavailability ends the call with an error. The "connected"
        // event still arrives, which means a listener can see it and then a failure with no text
        // between them.
        auto outcome =
            test::streamOnce(std::make_shared<OnDeviceProvider>(model), test::hello(), {}, "x");
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error().message(),
                  "No API key set for On-Device AI (an on-device model isn't available on this "
                  "computer). "
                  "Add one in Settings \u2192 AI Provider.");
        EXPECT_TRUE(model->asked.empty());
        EXPECT_EQ(outcome.events, (Events{"connected"}));
    }
}

TEST(OnDeviceProvider, RepliesAndToolCalls) {
    // Model and provider are shared by the three calls below, and asked keeps growing, so its size
    // is checked right after the first call.
    auto model = std::make_shared<ScriptedModel>();
    auto provider = std::make_shared<OnDeviceProvider>(model);
    model->reply = std::string("  Plain answer\n");
    auto plain = test::streamOnce(provider, test::hello(), {}, "ignored");
    ASSERT_TRUE(plain.result);
    // Plain text passes through untouched: the leading spaces and the final line break are in both
    // the content and the text event.
    EXPECT_EQ(plain.result->content, "  Plain answer\n");
    EXPECT_EQ(plain.events, (Events{"connected", "text:  Plain answer\n"}));
    ASSERT_EQ(model->asked.size(), 1u);
    EXPECT_EQ(model->asked[0].first,
              "You are Quorvane, an autonomous web-development agent running fully\n"
              "on this computer. You edit websites stored in GitHub. Propose file edits with the\n"
              "write_file tool; they are staged for the user to approve before committing.\n"
              "Be concise and precise.");
    EXPECT_EQ(model->asked[0].second, "User: Hi");

    // Once a reply holds a tool call, the words around it are dropped: "Sure." and "Done" appear
    // neither as content, which is nullopt, nor as a text event.
    model->reply = std::string(
        "Sure.\n```json\n{\"name\":\"read_file\",\"arguments\":{\"path\":\"a.html\"}}\n```\nDone");
    auto tools = test::streamOnce(provider, test::hello(), {}, "ignored");
    ASSERT_TRUE(tools.result);
    EXPECT_EQ(tools.result->content, std::nullopt);
    ASSERT_EQ(tools.result->toolCalls.size(), 1u);
    EXPECT_EQ(tools.result->toolCalls[0].argumentsJSON, R"({"path":"a.html"})");
    EXPECT_EQ(tools.events, (Events{"connected"}));

    model->reply = std::unexpected(Error{ErrorCode::Network, "runtime gone", 0});
    auto failed = test::streamOnce(provider, test::hello(), {}, "ignored");
    ASSERT_FALSE(failed.result);
    // The model's error reaches the caller with its code and detail unchanged.
    EXPECT_EQ(failed.result.error(), LLMFailure(Error{ErrorCode::Network, "runtime gone", 0}));
    EXPECT_EQ(provider->capabilities("anything"), (ModelCapabilities{false, true, false}));
}

TEST(OnDeviceProvider, DefaultStreamWithEmptyReplyReportsOnlyConnected) {
    auto model = std::make_shared<ScriptedModel>();
    model->reply = std::string();
    auto outcome =
        test::streamOnce(std::make_shared<OnDeviceProvider>(model), test::hello(), {}, "x");
    ASSERT_TRUE(outcome.result);
    // An empty reply counts as success, but no text event is sent for it.
    EXPECT_EQ(outcome.events, (Events{"connected"}));
}

TEST(LocalRuntimeModel, AvailabilityAndOneChatRequest) {
    auto http = std::make_shared<HttpClient>();
    // Neither a remote host nor unreadable text can serve as a local runtime. Both are reported as
    // NotEnabled, the same state a switched-off model has.
    EXPECT_EQ(LocalRuntimeModel("https://models.example.com/v1", http).availability(),
              OnDeviceAvailability::NotEnabled);
    EXPECT_EQ(LocalRuntimeModel("not a url", http).availability(),
              OnDeviceAvailability::NotEnabled);

    test::FakeServer server;
    // Answers are handed out in the order queued, one for each respond call below: a normal reply,
    // one with no choices, and a 503. Adding a call in between would shift the rest.
    server.enqueue(test::FakeResponse::json(
        200, R"({"choices":[{"message":{"role":"assistant","content":"Hello"}}]})"));
    server.enqueue(test::FakeResponse::json(200, R"({"choices":[]})"));
    server.enqueue(test::FakeResponse::json(503, "busy"));
    LocalRuntimeModel model(server.url("/v1"), http);
    EXPECT_EQ(model.availability(), OnDeviceAvailability::Available);

    auto reply = test::runUntilDone(model.respond("Be brief.", "User: Hi", Cancellable()));
    ASSERT_TRUE(reply) << reply.error().detail;
    EXPECT_EQ(*reply, "Hello");
    const test::FakeRequest& request = server.requests().at(0);
    EXPECT_EQ(request.rawPath, "/v1/chat/completions");
    // No model name was given to the constructor, so the body has no "model" key. It asks for a
    // stream, yet the reply queued above is one whole JSON document and is read all the same.
    EXPECT_EQ(
        request.body,
        R"({"messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"User: Hi"}],"stream":true})");

    auto empty = test::runUntilDone(model.respond("", "", Cancellable()));
    ASSERT_FALSE(empty);
    // Well-formed JSON without a choice is an error, not an empty answer, and the 503 after it
    // keeps its HTTP status so callers can tell the two apart.
    EXPECT_EQ(empty.error().code, ErrorCode::InvalidData);
    auto busy = test::runUntilDone(model.respond("", "", Cancellable()));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().httpStatus, 503);
}

// A model that is not there, or stops answering, hands the call to the configured provider with
// that provider's own default model; a failure of the model's own answer does not.
TEST(OnDeviceProvider, FallsBackToTheConfiguredProvider) {
    // ErrorCode::Unavailable, or a model that is unavailable from the start, triggers the
    // fallback; an Http error such as 503 does not. "System Model" means nothing to the hosted
    // provider, so its own default "scripted-model" is sent instead, while "gpt-4o" is passed on
    // as given.
    struct Case {
        const char* name;
        OnDeviceAvailability availability;
        Result<std::string> reply;
        std::string model;
        bool fallsBack;
        std::string modelSent;
    } cases[] = {
        {"unavailable from the start", OnDeviceAvailability::NotSupported, std::string("x"),
         "System Model", true, "scripted-model"},
        {"not answering in time", OnDeviceAvailability::Available,
         fail(ErrorCode::Unavailable, "the local model runtime did not answer in time"),
         "System Model", true, "scripted-model"},
        {"a model named in the settings stays", OnDeviceAvailability::Available,
         fail(ErrorCode::Unavailable, "gone"), "gpt-4o", true, "gpt-4o"},
        {"an error of the runtime's own", OnDeviceAvailability::Available,
         fail(ErrorCode::Http, "busy", 503), "System Model", false, ""},
        {"an answer", OnDeviceAvailability::Available, std::string("Local answer"), "System Model",
         false, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<ScriptedModel>();
        model->availability_ = c.availability;
        model->reply = c.reply;
        auto hosted = std::make_shared<test::ScriptedProvider>();
        hosted->steps.push_back({.texts = {"Hosted"}, .response = {.content = "Hosted"}});
        int made = 0;
        // The factory counts its calls, which shows that the hosted provider is built when needed
        // and not up front. The lambda is a coroutine, so its captures live in the lambda object
        // and not in the coroutine frame: whoever calls it must keep that object alive until the
        // task is done.
        auto provider = std::make_shared<OnDeviceProvider>(
            model, [hosted, &made]() -> Task<std::shared_ptr<LLMProvider>> {
                ++made;
                co_return hosted;
            });
        auto outcome = test::streamOnce(provider, test::hello(), {}, c.model);
        EXPECT_EQ(made, c.fallsBack ? 1 : 0);
        if (c.fallsBack) {
            ASSERT_TRUE(outcome.result);
            EXPECT_EQ(outcome.result->content, "Hosted");
            ASSERT_EQ(hosted->requests.size(), 1u);
            EXPECT_EQ(hosted->requests[0].model, c.modelSent);
        } else {
            EXPECT_TRUE(hosted->requests.empty());
            // Without a fallback the outcome follows the scripted reply: the 503 stays a failure
            // and "Local answer" a success.
            EXPECT_EQ(static_cast<bool>(outcome.result), static_cast<bool>(c.reply));
        }
    }
}

// A runtime that lists models but holds the chat gets the short limit for its reply head, and
// one that sends the head and holds the answer gets it again for the first of the body.
TEST(LocalRuntimeModel, AReplyHeadThatDoesNotComeInTimeIsUnavailable) {
    test::FakeModelRuntime runtime;
    auto http = std::make_shared<HttpClient>();
    // The short first-byte limit of 200 ms lets both held replies below run out quickly.
    LocalRuntimeModel model(runtime.address().url() + "/v1", http, "fake-local",
                            {.firstByte = std::chrono::milliseconds(200)});
    // Pointers to the two flags let one body test both holds. Each flag is cleared at the end of
    // its pass, so the second pass meets a runtime that holds back just the body. Both must end as
    // Unavailable, the code that lets OnDeviceProvider fall back.
    for (bool* holds : {&runtime.holdsChat, &runtime.holdsChatBody}) {
        *holds = true;
        auto reply = test::runUntilDone(model.respond("", "User: Hi", Cancellable()));
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().code, ErrorCode::Unavailable);
        *holds = false;
    }

    // A streamed reply is put together from its pieces.
    runtime.holdsChat = false;
    runtime.streams = true;
    auto streamed = test::runUntilDone(model.respond("", "User: Hi", Cancellable()));
    ASSERT_TRUE(streamed) << streamed.error().detail;
    EXPECT_EQ(*streamed, "Hello from the runtime.");
}

// A server named by the user gets the same check of who listens there as a found runtime: one
// of another user's is sent nothing and says why.
TEST(LocalRuntimeModel, AnotherUsersServerIsSentNothing) {
    test::FakeModelRuntime runtime;
    auto http = std::make_shared<HttpClient>();
    struct Case {
        ListenerOwner owner;
        bool answers;
    } cases[] = {{ListenerOwner::AnotherUser, false}, {ListenerOwner::ThisUser, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.owner));
        std::vector<LoopbackAddress> asked;
        auto model = std::make_shared<LocalRuntimeModel>(
            "http://localhost:" + std::to_string(runtime.server.port()) + "/v1", http,
            std::string(),
            LocalRuntimeModel::Checks{
                .owner = [&asked, owner = c.owner](const LoopbackAddress& address) {
                    asked.push_back(address);
                    return owner;
                }});
        // The look has to finish first, because status and isAvailable are read straight after it
        // and before any chat is tried.
        test::runUntilDone(model->lookNow());
        EXPECT_EQ(model->status().notOwned, !c.answers);
        EXPECT_EQ(model->isAvailable(), c.answers);
        // Both cases share one runtime, whose request log keeps growing, so the check below
        // compares the count before and after instead of a fixed number.
        const std::size_t before = runtime.requestsTo("/v1/chat/completions").size();
        auto reply = test::runUntilDone(model->respond("", "User: secret", Cancellable()));
        EXPECT_EQ(static_cast<bool>(reply), c.answers);
        if (!c.answers) {
            EXPECT_EQ(reply.error().code, ErrorCode::Unavailable);
        }
        EXPECT_EQ(runtime.requestsTo("/v1/chat/completions").size(), before + (c.answers ? 1 : 0));
        // The owner may be asked more than once, by the look and again by respond, so the last
        // address is the one compared.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), runtime.address()) << "localhost is checked as 127.0.0.1";
    }
}

// A listener on [::1] at a given port that never answers; what reached it is read afterwards.
class SilentV6Listener {
public:
    explicit SilentV6Listener(int port) {
        // Non-blocking, so that accept4 in bytesReceived returns at once when nobody has connected
        // instead of hanging the test.
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        // Stays false when either step fails, for instance on a machine without IPv6 loopback. The
        // test then skips, since nothing could have reached this listener.
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 8) == 0;
    }
    ~SilentV6Listener() { ::close(fd_); }
    bool bound() const { return bound_; }
    // Connections the kernel took for it, and the bytes they brought.
    std::size_t bytesReceived() const {
        // Each connection adds 1 besides its bytes, so one that sends nothing still shows: a
        // connection with 10 bytes gives 11. Zero therefore means nobody connected at all. Reading
        // drains the queue, and a second call reports just what came since.
        std::size_t total = 0;
        for (;;) {
            // The kernel completes connections to a listening socket before anyone accepts them,
            // so those made during the test are still queued here.
            int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) break;
            total += 1;
            char buffer[4096];
            // Ends at 0, when the peer has closed, or at -1, when no more data is waiting.
            for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
                total += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
        return total;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// "localhost" may lead a connection to ::1 while 127.0.0.1 was checked: the name is resolved
// once, the owner of that very address is asked, and the request goes to that literal address.
// Another user's server on [::1] at the same port never receives a byte.
TEST(LocalRuntimeModel, TheAddressCheckedIsTheAddressConnectedTo) {
    test::FakeModelRuntime runtime;
    auto http = std::make_shared<HttpClient>();
    SilentV6Listener other(runtime.server.port());
    if (!other.bound()) GTEST_SKIP() << "no IPv6 loopback here";
    const LoopbackAddress v6{"::1", runtime.server.port()};
    struct Case {
        const char* name;
        std::vector<std::string> resolved;
        bool answers;
    } cases[] = {
        {"::1 first, another user's", {"::1", "127.0.0.1"}, false},
        {"127.0.0.1 first, this user's", {"127.0.0.1", "::1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoopbackAddress> asked;
        std::vector<std::string> resolvedNames;
        // Replacing resolve fixes the order of the addresses, which would otherwise depend on how
        // the machine maps localhost. The owner function disowns just ::1 at this port, so the
        // order alone decides whether the call may go out.
        auto model = std::make_shared<LocalRuntimeModel>(
            "http://localhost:" + std::to_string(runtime.server.port()) + "/v1", http,
            std::string(),
            LocalRuntimeModel::Checks{
                .owner =
                    [&asked, v6](const LoopbackAddress& address) {
                        asked.push_back(address);
                        return address == v6 ? ListenerOwner::AnotherUser : ListenerOwner::ThisUser;
                    },
                .resolve =
                    [&resolvedNames, resolved = c.resolved](const std::string& host) {
                        resolvedNames.push_back(host);
                        return resolved;
                    }});
        const std::size_t before = runtime.requestsTo("/v1/chat/completions").size();
        auto reply = test::runUntilDone(model->respond("", "User: private prompt", Cancellable()));
        EXPECT_EQ(static_cast<bool>(reply), c.answers);
        EXPECT_EQ(runtime.requestsTo("/v1/chat/completions").size(), before + (c.answers ? 1 : 0));
        EXPECT_EQ(resolvedNames, std::vector<std::string>{"localhost"}) << "resolved once";
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().host, c.resolved.front());
        EXPECT_EQ(other.bytesReceived(), 0u);
    }
}

}  // namespace
}  // namespace qv
