/*
 * Checks the provider registry through its free functions: the catalogue rows, the provider built
 * for an id, the preference lists and the id that routing settles on. The fixture keeps one
 * in-memory secret store. setKey writes to it, and make and route build a fresh context over that
 * same store, so a key set earlier in a test is seen by later calls. Work that comes back as a
 * task is run to its end by runUntilDone, which keeps the tests sequential. GoogleTest builds a
 * new fixture for each test, so no key carries over.
 */
#include "Providers/ProviderRegistry.h"

#include "Providers/AnthropicProvider.h"
#include "Providers/GeminiProvider.h"
#include "Providers/OnDeviceProvider.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Support/RunUntilDone.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Stands in for the on-device model with an availability fixed at construction, so the tests can
// pick the state instead of depending on the machine. Its reply is an empty string.
class FixedModel final : public OnDeviceModel {
public:
    explicit FixedModel(OnDeviceAvailability state) : state_(state) {}
    OnDeviceAvailability availability() const override { return state_; }
    Task<Result<std::string>> respond(std::string, std::string, Cancellable) override {
        co_return std::string();
    }

private:
    OnDeviceAvailability state_;
};

class ProviderRegistryTest : public ::testing::Test {
protected:
    // The Keychain is new on each call but wraps the shared store, which is how keys outlive a
    // single context. Both base URLs point at loopback ports, so nothing here names a real server.
    ProviderContext context(OnDeviceAvailability onDevice = OnDeviceAvailability::NotSupported) {
        return ProviderContext{std::make_shared<HttpClient>(), Keychain(secrets),
                               std::make_shared<FixedModel>(onDevice), "http://127.0.0.1:1",
                               "http://127.0.0.1:2"};
    }
    // The key is stored exactly as given, blanks included, since trimming is part of what the
    // tests check. The ASSERT only leaves this helper when it fails; the calling test goes on.
    void setKey(const std::string& id, const std::string& key) {
        ASSERT_TRUE(secrets->writeSync("apikey." + id, key));
    }
    std::shared_ptr<LLMProvider> make(
        const std::string& id, ProviderSettings settings = {},
        OnDeviceAvailability onDevice = OnDeviceAvailability::NotSupported) {
        return test::runUntilDone(provider_registry::makeProvider(id, settings, context(onDevice)));
    }
    std::string route(ProviderSettings settings) {
        return test::runUntilDone(provider_registry::routedProviderID(settings, context()));
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(ProviderRegistryTest, CatalogueRows) {
    const auto& rows = provider_registry::catalog();
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"openai", "anthropic", "gemini", "deepseek",
                                             "alibaba-token", "opencode-go", "opencode-zen", "grok",
                                             "mistral", "copilot", "ondevice", "custom"}));
    // These checks go by position: row 4 is alibaba-token, row 5 opencode-go and row 6
    // opencode-zen. Reordering the catalogue means changing the indices as well as the list above.
    EXPECT_EQ(rows[4].keyLabel.size(), 30u);
    EXPECT_EQ(rows[5].models.size(), 23u);
    EXPECT_EQ(rows[6].models.size(), 18u);
    EXPECT_EQ(rows[5].defaultModel, "kimi-k2.7-code");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(row.keySourceURL.empty() || row.keySourceURL.starts_with("https://"));
        // A row may come without models, and then its default is not checked. Otherwise the
        // default has to be one of the listed models.
        if (!row.models.empty()) {
            EXPECT_NE(std::find(row.models.begin(), row.models.end(), row.defaultModel),
                      row.models.end());
        }
    }
    EXPECT_EQ(provider_registry::info("grok")->displayName, "Grok");
    // Ids match by exact case, and an unknown or empty id gives nullopt rather than a fallback
    // row.
    EXPECT_EQ(provider_registry::info("OpenAI"), std::nullopt);
    EXPECT_EQ(provider_registry::info(""), std::nullopt);
}

TEST_F(ProviderRegistryTest, EveryProviderBuildsWithAKey) {
    struct Case {
        const char* id;
        const char* base;  // OpenAI-style base URL; nullptr for the other backends
        std::set<std::string> vision;
    } cases[] = {
        {"openai", "https://api.openai.com/v1", {"gpt-4o", "gpt-4o-mini", "o3-mini"}},
        {"deepseek", "https://api.deepseek.com/v1", {}},
        {"alibaba-token",
         "https://token-plan.ap-southeast-1.maas.aliyuncs.com/compatible-mode/v1",
         {"qwen3.8-max-preview", "qwen3.7-plus", "qwen3.6-flash"}},
        {"opencode-go", "https://opencode.ai/zen/go/v1", {}},
        {"opencode-zen", "https://opencode.ai/zen/v1", {}},
        {"grok", "https://api.x.ai/v1", {"grok-3", "grok-2-latest"}},
        {"mistral", "https://api.mistral.ai/v1", {"mistral-large-latest", "mistral-small-latest"}},
        {"copilot", "https://api.githubcopilot.com", {"gpt-4o"}},
        {"custom", "https://llm.example.com/v1/", {"gpt-4o"}},
        {"anthropic", nullptr, {}},
        {"gemini", nullptr, {}},
    };
    ProviderSettings settings;
    settings.customBaseURL = "https://llm.example.com/v1/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The blanks and the line feed around the key must be gone in the built config: "
        // key-openai\n" has to come out as "key-openai".
        setKey(c.id, "  key-" + std::string(c.id) + "\n");
        auto provider = make(c.id, settings);
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->id(), c.id);
        // Anthropic and Gemini have no OpenAI-style config to look into, so for them a non-null
        // provider with the right id is enough.
        if (!c.base) continue;
        auto* openAI = dynamic_cast<OpenAICompatibleProvider*>(provider.get());
        ASSERT_TRUE(openAI);
        // For the custom row this also shows that the user's URL is kept as typed, with its
        // trailing slash.
        EXPECT_EQ(openAI->config().baseURL, c.base);
        EXPECT_EQ(openAI->config().apiKey, "key-" + std::string(c.id));
        EXPECT_EQ(openAI->config().visionModels, c.vision);
        // Only a custom endpoint (possibly a server on this machine) may be asked without a key.
        EXPECT_EQ(openAI->config().keyRequired, std::string(c.id) != "custom");
        // The custom endpoint is left out because its models need not mirror a catalogue row.
        if (auto row = provider_registry::info(c.id); row && std::string(c.id) != "custom") {
            EXPECT_EQ(openAI->config().models, row->models);
            EXPECT_EQ(openAI->config().defaultModel, row->defaultModel);
        }
    }
    // The loop above has already stored a copilot key, and the default settings are enough here,
    // as only custom takes its base URL from them in this test.
    auto copilotProvider = make("copilot");
    auto* copilot = dynamic_cast<OpenAICompatibleProvider*>(copilotProvider.get());
    ASSERT_TRUE(copilot);
    EXPECT_EQ(copilot->config().extraHeaders,
              (std::map<std::string, std::string>{{"Copilot-Integration-Id", "vscode-chat"}}));
    auto custom = make("custom", settings);
    EXPECT_EQ(dynamic_cast<OpenAICompatibleProvider*>(custom.get())->config().displayName,
              "Custom");
    // The settings name no model, so this is the fallback for a custom endpoint.
    EXPECT_EQ(custom->defaultModel(), "gpt-4o");
}

TEST_F(ProviderRegistryTest, WhatBuildsWithoutAKey) {
    // A missing key is no reason to refuse: the backend reports it when used.
    auto anthropic = make("anthropic");
    ASSERT_TRUE(anthropic);
    // The request has no messages or tools; the missing key alone decides the result, and the
    // error carries the display name "Claude", not the id.
    LLMResult result = test::runUntilDone(anthropic->complete({}, {}, "m", Cancellable()));
    EXPECT_EQ(result.error(), LLMFailure(LLMError::noKey("Claude")));
    auto openai = make("openai");
    ASSERT_TRUE(openai);
    EXPECT_EQ(dynamic_cast<OpenAICompatibleProvider*>(openai.get())->config().apiKey, "");

    // A key of blanks trims down to the empty string, and the provider is still built.
    setKey("grok", "   ");
    EXPECT_EQ(dynamic_cast<OpenAICompatibleProvider*>(make("grok").get())->config().apiKey, "");

    // Custom fails here for want of a base URL, not of a key. The next two ids are simply not
    // known to the registry.
    EXPECT_FALSE(make("custom"));
    EXPECT_FALSE(make(""));
    EXPECT_FALSE(make("xai"));
    // Only the Available state yields an on-device provider; the other two states tried give null.
    EXPECT_FALSE(make("ondevice", {}, OnDeviceAvailability::NotSupported));
    EXPECT_FALSE(make("ondevice", {}, OnDeviceAvailability::NotEnabled));
    auto onDevice = make("ondevice", {}, OnDeviceAvailability::Available);
    ASSERT_TRUE(onDevice);
    EXPECT_EQ(onDevice->id(), "ondevice");
}

TEST_F(ProviderRegistryTest, PreferenceLists) {
    using Ids = std::vector<std::string>;
    EXPECT_EQ(provider_registry::preferenceList(RoutingStrategy::Budget),
              (Ids{"opencode-go", "deepseek", "gemini", "openai", "copilot", "mistral"}));
    EXPECT_EQ(
        provider_registry::preferenceList(RoutingStrategy::Quality),
        (Ids{"anthropic", "openai", "opencode-zen", "alibaba-token", "copilot", "gemini", "grok"}));
    EXPECT_EQ(provider_registry::preferenceList(RoutingStrategy::Code),
              (Ids{"opencode-zen", "opencode-go", "alibaba-token", "copilot", "anthropic", "openai",
                   "gemini", "deepseek"}));
}

TEST_F(ProviderRegistryTest, Routing) {
    ProviderSettings settings;
    settings.providerID = "custom";
    settings.routingStrategy = RoutingStrategy::Budget;
    EXPECT_EQ(route(settings), "custom");  // no keys: the selection, keyless or not

    setKey("openai", "k");
    setKey("mistral", "k");
    // Budget tries opencode-go, deepseek and gemini first, but they have no key. OpenAI comes
    // before mistral in that list, so it wins, and the selected custom provider is passed over.
    EXPECT_EQ(route(settings), "openai");
    settings.routingStrategy = RoutingStrategy::Quality;
    EXPECT_EQ(route(settings), "openai");

    setKey("anthropic", "");  // an empty key does not count
    EXPECT_EQ(route(settings), "openai");
    setKey("anthropic", "   ");  // white space does
    EXPECT_EQ(route(settings), "anthropic");

    setKey("custom", "k");
    // Neither custom nor ondevice is in a preference list, so their keys change nothing, even with
    // ondevice selected. Code goes past four ids without a key and stops at anthropic, whose key
    // was set above.
    setKey("ondevice", "k");
    settings.routingStrategy = RoutingStrategy::Code;
    settings.providerID = "ondevice";
    EXPECT_EQ(route(settings), "anthropic");
}

}  // namespace
}  // namespace qv
