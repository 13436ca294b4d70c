#include "Providers/OnDeviceProvider.h"

#include "Platform/Core/OnDeviceModel.h"
#include "Providers/ProviderTestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Events = std::vector<std::string>;

// Answers with a scripted reply and records what it was asked.
class ScriptedModel final : public OnDeviceModel {
public:
    OnDeviceAvailability availability() const override { return availability_; }
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable) override {
        asked.push_back({std::move(instructions), std::move(prompt)});
        co_return reply;
    }

    OnDeviceAvailability availability_ = OnDeviceAvailability::Available;
    Result<std::string> reply = std::string();
    std::vector<std::pair<std::string, std::string>> asked;
};

TEST(OnDeviceProvider, UnavailableModelFailsBeforeBuildingThePrompt) {
    for (auto state : {OnDeviceAvailability::NotEnabled, OnDeviceAvailability::NotSupported}) {
        auto model = std::make_shared<ScriptedModel>();
        model->availability_ = state;
        auto outcome =
            test::streamOnce(std::make_shared<OnDeviceProvider>(model), test::hello(), {}, "x");
        ASSERT_FALSE(outcome.result);
        EXPECT_EQ(outcome.result.error().message(),
                  "No API key set for On-Device AI (an on-device model isn't available on this "
                  "computer). "
                  "Add one in Settings.");
        EXPECT_TRUE(model->asked.empty());
        EXPECT_EQ(outcome.events, (Events{"connected"}));
    }
}

TEST(OnDeviceProvider, RepliesAndToolCalls) {
    auto model = std::make_shared<ScriptedModel>();
    auto provider = std::make_shared<OnDeviceProvider>(model);
    model->reply = std::string("  Plain answer\n");
    auto plain = test::streamOnce(provider, test::hello(), {}, "ignored");
    ASSERT_TRUE(plain.result);
    EXPECT_EQ(plain.result->content, "  Plain answer\n");
    EXPECT_EQ(plain.events, (Events{"connected", "text:  Plain answer\n"}));
    ASSERT_EQ(model->asked.size(), 1u);
    EXPECT_EQ(model->asked[0].first,
              "You are Quorvane, an autonomous web-development agent running fully\n"
              "on this computer. You edit websites stored in GitHub. Propose file edits with the\n"
              "write_file tool; they are staged for the user to approve before committing.\n"
              "Be concise and precise.");
    EXPECT_EQ(model->asked[0].second, "User: Hi");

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
    EXPECT_EQ(failed.result.error(), LLMFailure(Error{ErrorCode::Network, "runtime gone", 0}));
    EXPECT_EQ(provider->capabilities("anything"), (ModelCapabilities{false, true, false}));
}

TEST(OnDeviceProvider, DefaultStreamWithEmptyReplyReportsOnlyConnected) {
    auto model = std::make_shared<ScriptedModel>();
    model->reply = std::string();
    auto outcome =
        test::streamOnce(std::make_shared<OnDeviceProvider>(model), test::hello(), {}, "x");
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.events, (Events{"connected"}));
}

TEST(LocalRuntimeModel, AvailabilityAndOneChatRequest) {
    auto http = std::make_shared<HttpClient>();
    EXPECT_EQ(LocalRuntimeModel("https://models.example.com/v1", http).availability(),
              OnDeviceAvailability::NotEnabled);
    EXPECT_EQ(LocalRuntimeModel("not a url", http).availability(),
              OnDeviceAvailability::NotEnabled);

    test::FakeServer server;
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
    EXPECT_EQ(
        request.body,
        R"({"messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"User: Hi"}],"stream":false})");

    auto empty = test::runUntilDone(model.respond("", "", Cancellable()));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().code, ErrorCode::InvalidData);
    auto busy = test::runUntilDone(model.respond("", "", Cancellable()));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().httpStatus, 503);
}

}  // namespace
}  // namespace qv
