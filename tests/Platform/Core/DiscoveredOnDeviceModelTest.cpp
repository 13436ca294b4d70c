/*
 * Runs DiscoveredOnDeviceModel against fake servers on loopback ports to check which runtime it
 * picks and when it gives one up. A test builds the model from a candidate list, waits for
 * lookNow(), reads status(), and then may send a prompt with ask(). Nothing is available until a
 * look has finished, and a failed prompt makes a found runtime unavailable again. The checks on
 * recorded requests matter as much as the status, since they show which servers were contacted at
 * all.
 */
#include "Platform/Core/DiscoveredOnDeviceModel.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Support/FakeModelRuntime.h"
#include "Support/RefusedPort.h"
#include "Support/RunUntilDone.h"
#include "Support/SilentPort.h"

namespace qv {
namespace {

using test::FakeModelRuntime;
using test::RefusedPort;
using test::runUntilDone;
using test::SilentPort;

// Longer than the probe limits set here, 5 seconds at most, so a probe can reach its own limit
// before the wait gives up.
constexpr std::chrono::seconds kSearchBound{20};

LoopbackAddress at(int port) { return {"127.0.0.1", port}; }

// Builds a model with a fixed candidate list, tried in the order given, and leaves the other
// options, such as the owner check, at their defaults.
std::shared_ptr<DiscoveredOnDeviceModel> modelAt(
    std::vector<LoopbackAddress> candidates,
    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    DiscoveredOnDeviceModel::Options options;
    options.candidates = std::move(candidates);
    options.probeLimit = limit;
    return std::make_shared<DiscoveredOnDeviceModel>(std::make_shared<HttpClient>(),
                                                     std::move(options));
}

// Sends one fixed prompt and waits for the reply. The first text ends up as the content of
// messages[0] and the second as that of messages[1].
Result<std::string> ask(const std::shared_ptr<OnDeviceModel>& model) {
    return runUntilDone(model->respond("Be brief.", "User: Hi", Cancellable()), kSearchBound);
}

TEST(DiscoveredOnDeviceModel, FindsTheFirstRuntimeThatAnswersAndUsesItsFirstModel) {
    RefusedPort refused;
    FakeModelRuntime runtime;
    runtime.models = {"llama3.2:3b", "qwen2.5-coder"};
    FakeModelRuntime later;
    // The order is the point: a port that refuses, the runtime to be found, and one more that must
    // not be contacted.
    auto model = modelAt({at(refused.port()), runtime.address(), later.address()});
    EXPECT_FALSE(model->isAvailable());
    // Before the first look the model is unavailable, yet noneAnswered is still false: not having
    // looked is a different state from having found nobody.
    EXPECT_FALSE(model->status().noneAnswered);

    runUntilDone(model->lookNow(), kSearchBound);
    const OnDeviceStatus status = model->status();
    EXPECT_EQ(status.availability, OnDeviceAvailability::Available);
    EXPECT_EQ(status.address, runtime.address().text());
    EXPECT_EQ(status.model, "llama3.2:3b");
    EXPECT_FALSE(status.looking);
    EXPECT_TRUE(later.server.requests().empty()) << "a runtime after the found one was asked";

    Result<std::string> reply = ask(model);
    ASSERT_TRUE(reply) << reply.error().detail;
    EXPECT_EQ(*reply, "Hello from the runtime.");
    const std::vector<test::FakeRequest> chats = runtime.requestsTo("/v1/chat/completions");
    // This must be fatal, because chats[0] is read right after it.
    ASSERT_EQ(chats.size(), 1u);
    const Json body = parseJson(chats[0].body).value_or(Json());
    EXPECT_EQ(body.value("model", ""), "llama3.2:3b");
    EXPECT_EQ(body["messages"][0]["content"], "Be brief.");
    EXPECT_EQ(body["messages"][1]["content"], "User: Hi");
}

TEST(DiscoveredOnDeviceModel, NoneFoundWhenNoCandidateServesAModel) {
    // The four candidates fail in four ways: a refused connection, a 404 for the model list, a
    // list with no models, and a port that never answers.
    RefusedPort refused;
    test::FakeServer notARuntime;
    notARuntime.route("GET", "/v1/models",
                      [](const test::FakeRequest&) { return test::FakeResponse::json(404, "{}"); });
    FakeModelRuntime empty;
    empty.models = {};
    SilentPort silent;
    // The silent port uses up its whole limit, so 300 ms keeps the test short.
    auto model =
        modelAt({at(refused.port()), at(notARuntime.port()), empty.address(), at(silent.port())},
                std::chrono::milliseconds(300));
    runUntilDone(model->lookNow(), kSearchBound);
    const OnDeviceStatus status = model->status();
    EXPECT_EQ(status.availability, OnDeviceAvailability::NotSupported);
    EXPECT_TRUE(status.noneAnswered);
    EXPECT_FALSE(status.looking);
    // Every failed candidate is listed, in the order given, including the runtime that answered
    // but had no model.
    EXPECT_EQ(status.tried,
              (std::vector<std::string>{at(refused.port()).text(), at(notARuntime.port()).text(),
                                        empty.address().text(), at(silent.port()).text()}));
    Result<std::string> reply = ask(model);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, ErrorCode::Unavailable);
    // A runtime without models is not sent the prompt either.
    EXPECT_TRUE(empty.requestsTo("/v1/chat/completions").empty());
}

TEST(DiscoveredOnDeviceModel, AnotherUsersListenerIsNeverAsked) {
    FakeModelRuntime runtime;
    const int port = runtime.server.port();
    // The kernel's table as it would read with the runtime's socket owned by someone else.
    char local[32];
    g_snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    const unsigned me = 1000;
    // The row follows the layout of /proc/net/tcp, where state 0A is a listening socket. Its uid
    // is me + 1, here 1001, so the owner check sees a user other than 1000.
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n   0: " +
        std::string(local) + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  " +
        std::to_string(me + 1) + "        0 1 1 0000000000000000 100 0 0 10 0\n";
    bool someoneElses = true;
    std::mutex lock;
    DiscoveredOnDeviceModel::Options options;
    options.candidates = {runtime.address()};
    // The callback holds references to the table, the flag and the lock, so these are declared
    // before the model and outlive it. The lock lets it run on a thread other than the one that
    // flips the flag.
    options.owner = [&](const LoopbackAddress& address) {
        std::lock_guard<std::mutex> guard(lock);
        return someoneElses ? listener_ownership::owner(table, "", address, me)
                            : ListenerOwner::ThisUser;
    };
    auto model = std::make_shared<DiscoveredOnDeviceModel>(std::make_shared<HttpClient>(), options);
    runUntilDone(model->lookNow(), kSearchBound);
    EXPECT_TRUE(model->status().noneAnswered);
    // The owner is checked before any contact, so not even the model list was requested.
    EXPECT_TRUE(runtime.server.requests().empty()) << "another user's server was asked";

    // Found while the port was this user's; another user's by the time a prompt goes out.
    {
        std::lock_guard<std::mutex> guard(lock);
        someoneElses = false;
    }
    runUntilDone(model->lookNow(), kSearchBound);
    ASSERT_TRUE(model->isAvailable());
    {
        std::lock_guard<std::mutex> guard(lock);
        someoneElses = true;
    }
    // The earlier look succeeded, so this refusal shows that ownership is checked again when a
    // prompt is sent. It also costs the model its availability.
    Result<std::string> reply = ask(model);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, ErrorCode::Unavailable);
    EXPECT_TRUE(runtime.requestsTo("/v1/chat/completions").empty())
        << "the prompt went to another user's server";
    EXPECT_FALSE(model->isAvailable());
}

TEST(DiscoveredOnDeviceModel, ARuntimeThatGoesAwayIsLookedForAgain) {
    // Held by pointer so that the server can be shut down mid-test; its address is copied first
    // because it is still needed afterwards.
    auto runtime = std::make_unique<FakeModelRuntime>();
    const LoopbackAddress address = runtime->address();
    auto model = modelAt({address});
    runUntilDone(model->lookNow(), kSearchBound);
    ASSERT_TRUE(model->isAvailable());
    int changes = 0;
    // Connected after the first look, so only changes caused by the loss are counted. At least one
    // signal is required; the exact number is left open.
    model->signalChanged().connect([&] { ++changes; });
    runtime.reset();
    EXPECT_FALSE(ask(model));
    EXPECT_FALSE(model->isAvailable());
    EXPECT_GE(changes, 1);
}

TEST(DiscoveredOnDeviceModel, NonLoopbackCandidatesFromTheEnvironmentAreNeverTried) {
    FakeModelRuntime runtime;
    const std::string port = std::to_string(runtime.server.port());
    // Each of these would reach the fake on this machine if it were tried.
    const std::string unsafe =
        "0.0.0.0:" + port + ",localhost:" + port + ",[::ffff:127.0.0.1]:" + port + ",[::]:" + port;
    const bool hadURL = g_getenv("QV_ONDEVICE_URL") != nullptr;
    // The values are copied into strings because a pointer from g_getenv() may not stay valid once
    // the environment is changed.
    const std::string keptURL = hadURL ? g_getenv("QV_ONDEVICE_URL") : "";
    const char* candidates = g_getenv("QV_ONDEVICE_CANDIDATES");
    const std::string keptCandidates = candidates ? candidates : "";
    g_unsetenv("QV_ONDEVICE_URL");

    g_setenv("QV_ONDEVICE_CANDIDATES", (unsafe + ",192.0.2.1:" + port).c_str(), TRUE);
    std::shared_ptr<OnDeviceModel> model = OnDeviceModel::system(std::make_shared<HttpClient>());
    EXPECT_TRUE(model->status().candidates.empty());
    runUntilDone(model->lookNow(), kSearchBound);
    // With no candidate left, the look still finishes and reports that nobody answered, with an
    // empty tried list.
    EXPECT_TRUE(model->status().noneAnswered);
    EXPECT_TRUE(model->status().tried.empty());
    EXPECT_TRUE(runtime.server.requests().empty()) << "a non-loopback candidate was tried";

    // The same list with the runtime's loopback address: only that one counts.
    g_setenv("QV_ONDEVICE_CANDIDATES", (unsafe + ",127.0.0.1:" + port).c_str(), TRUE);
    // A new model is created after the variable has changed, so that it starts from the new list.
    model = OnDeviceModel::system(std::make_shared<HttpClient>());
    EXPECT_EQ(model->status().candidates, std::vector<std::string>{"127.0.0.1:" + port});
    runUntilDone(model->lookNow(), kSearchBound);
    EXPECT_TRUE(model->isAvailable());

    // The checks above are all EXPECT, since a failed ASSERT would return before the environment
    // is put back.
    g_setenv("QV_ONDEVICE_CANDIDATES", keptCandidates.c_str(), TRUE);
    if (hadURL) g_setenv("QV_ONDEVICE_URL", keptURL.c_str(), TRUE);
}

// A runtime that lists models but never answers a chat is left as one that did not answer: the
// call fails at the probe's limit and the status says nobody answered there.
TEST(DiscoveredOnDeviceModel, ARuntimeThatHoldsTheChatCountsAsNotAnswering) {
    FakeModelRuntime runtime;
    auto model = modelAt({runtime.address()}, std::chrono::seconds(3));
    runUntilDone(model->lookNow(), kSearchBound);
    ASSERT_TRUE(model->isAvailable());
    // Set only after the look, so the runtime is found normally and the chat is the first thing it
    // leaves unanswered.
    runtime.holdsChat = true;
    Result<std::string> reply = ask(model);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, ErrorCode::Unavailable);
    EXPECT_FALSE(model->isAvailable());
    EXPECT_TRUE(model->status().noneAnswered);
    // The runtime that was in use is now listed as tried, just as if a look had failed there.
    EXPECT_EQ(model->status().tried, std::vector<std::string>{runtime.address().text()});
}

}  // namespace
}  // namespace qv
