/*
 * Builds a model backend for a provider id and picks which id to use. Both coroutines read keys
 * from the keychain under "apikey." plus the id. The ids with their own API get their own class,
 * and the other ids that yield a backend share OpenAICompatibleProvider, set up by a config. The
 * service roots come from the context, so the environment must be read into it before a backend is
 * built.
 */
#include "Providers/ProviderRegistry.h"

#include "Platform/Core/Text.h"
#include "Providers/AnthropicProvider.h"
#include "Providers/GeminiProvider.h"
#include "Providers/OnDeviceProvider.h"
#include "Providers/OpenAICompatibleProvider.h"

#include <glib.h>

namespace qv {

namespace {

// A variable set to an empty string counts as unset, so the fallback still applies.
std::string environmentOr(const char* name, std::string_view fallback) {
    const char* value = g_getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string ProviderContext::defaultAnthropicBaseURL() {
    return std::string(AnthropicProvider::kProductionBaseURL);
}

std::string ProviderContext::defaultGeminiBaseURL() {
    return std::string(GeminiProvider::kProductionBaseURL);
}

ProviderContext ProviderContext::fromEnvironment(std::shared_ptr<HttpClient> http,
                                                 Keychain keychain,
                                                 std::shared_ptr<OnDeviceModel> onDevice) {
    // Test seams only. A key is never sent over plain http to another host: the HTTP client
    // refuses credentials over http except to loopback.
    return ProviderContext{
        std::move(http), std::move(keychain), std::move(onDevice),
        environmentOr("QV_ANTHROPIC_API_URL", AnthropicProvider::kProductionBaseURL),
        environmentOr("QV_GEMINI_API_URL", GeminiProvider::kProductionBaseURL)};
}

namespace provider_registry {

// The arguments are taken by value because the coroutine still uses them after the keychain read
// suspends it.
Task<std::shared_ptr<LLMProvider>> makeProvider(std::string id, ProviderSettings settings,
                                                ProviderContext context) {
    Task<std::optional<std::string>> read = context.keychain.getAsync("apikey." + id);
    std::optional<std::string> stored = co_await std::move(read);
    // A missing key does not stop the build: it goes on as an empty string.
    std::string key = text::trim(stored.value_or(""));

    if (id == "anthropic") {
        co_return std::make_shared<AnthropicProvider>(std::move(key), context.anthropicBaseURL,
                                                      context.http);
    }
    if (id == "gemini") {
        co_return std::make_shared<GeminiProvider>(std::move(key), context.geminiBaseURL,
                                                   context.http);
    }
    if (id == "ondevice") {
        if (!context.onDevice || !context.onDevice->isAvailable()) co_return nullptr;
        co_return std::make_shared<OnDeviceProvider>(context.onDevice);
    }
    OpenAICompatibleProvider::Config config;
    if (id == "custom") {
        if (settings.customBaseURL.empty()) co_return nullptr;
        // The one model serves as the whole list, the default and the vision set.
        const std::string model = customEndpointModel(settings.customModel);
        config = {"custom", "Custom", settings.customBaseURL, std::move(key), {model}, model,
                  {model},  {}};
        // Must follow the assignment above, which replaces the whole config and would reset this
        // flag.
        config.keyRequired = false;
    } else if (id == "copilot") {
        config = {"copilot",
                  "GitHub Copilot",
                  std::string(endpoint("copilot")),
                  std::move(key),
                  {"gpt-4o", "claude-sonnet-4", "o3-mini"},
                  "gpt-4o",
                  {"gpt-4o"},
                  {{"Copilot-Integration-Id", "vscode-chat"}}};
    } else {
        // An id without a catalogue row ends here, before its endpoint is looked up.
        std::optional<ProviderInfo> row = info(id);
        if (!row) co_return nullptr;
        std::set<std::string> vision;
        // Only these listed models take images here; for other rows the catalogue flag decides for
        // all their models or none.
        if (id == "alibaba-token") {
            vision = {"qwen3.8-max-preview", "qwen3.7-plus", "qwen3.6-flash"};
        } else if (row->supportsVision) {
            vision.insert(row->models.begin(), row->models.end());
        }
        config = {id,          row->displayName,  std::string(endpoint(id)), std::move(key),
                  row->models, row->defaultModel, std::move(vision),         {}};
    }
    co_return std::make_shared<OpenAICompatibleProvider>(std::move(config), context.http);
}

Task<std::string> routedProviderID(ProviderSettings settings, ProviderContext context) {
    // Order decides: with keys stored for the second and third ids only, the second is returned
    // and the third is never read.
    for (const std::string& id : preferenceList(settings.routingStrategy)) {
        Task<std::optional<std::string>> read = context.keychain.getAsync("apikey." + id);
        std::optional<std::string> key = co_await std::move(read);
        if (key && !key->empty()) co_return id;
    }
    // Returned without looking for a key, so the caller may get an id that has none.
    co_return settings.providerID;
}

}  // namespace provider_registry

}  // namespace qv
