#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/AgentEngine.h"
#include "Engine/EngineTestKit.h"
#include "Platform/Core/DiscoveredOnDeviceModel.h"
#include "Providers/ProviderRegistry.h"
#include "Support/FakeModelRuntime.h"
#include "Support/RefusedPort.h"

namespace qv {
namespace {

// The engine over a runtime that nobody has looked for yet, as when a run starts before the
// launch search ends or after the runtime was started.
struct OnDeviceRunRig : test::engine::EngineRig {
    test::RefusedPort refused;
    test::FakeModelRuntime runtime;
    std::shared_ptr<DiscoveredOnDeviceModel> onDevice;

    OnDeviceRunRig() {
        DiscoveredOnDeviceModel::Options options;
        options.candidates = {{"127.0.0.1", refused.port()}, runtime.address()};
        auto http = std::make_shared<HttpClient>();
        onDevice = std::make_shared<DiscoveredOnDeviceModel>(http, options);
        engine->setProviderContext(ProviderContext::fromEnvironment(http, *keychain, onDevice));
    }
};

TEST(AgentEngineOnDevice, ARunThatPrefersTheOnDeviceModelLooksForItFirst) {
    OnDeviceRunRig rig;
    rig.settings->setPreferOnDevice(true);
    ASSERT_FALSE(rig.onDevice->isAvailable());
    HeadlessResult result =
        test::runUntilDone(rig.engine->runHeadless("Say hello", false), std::chrono::seconds(30));
    EXPECT_TRUE(result.ok) << result.reply;
    EXPECT_EQ(result.reply, "Hello from the runtime.");
    EXPECT_TRUE(rig.onDevice->isAvailable());
    const auto chats = rig.runtime.requestsTo("/v1/chat/completions");
    ASSERT_EQ(chats.size(), 1u);
    const Json body = parseJson(chats[0].body).value_or(Json());
    EXPECT_EQ(body.value("model", ""), "fake-local");
    EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("User: Say hello"),
              std::string::npos);
}

TEST(AgentEngineOnDevice, WithoutThePreferenceNoRuntimeIsLookedFor) {
    OnDeviceRunRig rig;
    // No cloud key either: the run is refused without a provider, and no runtime is asked.
    HeadlessResult result =
        test::runUntilDone(rig.engine->runHeadless("Say hello", false), std::chrono::seconds(30));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(rig.runtime.server.requests().empty());
    EXPECT_FALSE(rig.onDevice->status().noneAnswered);
}

}  // namespace
}  // namespace qv
