#pragma once

#include "Models/ProviderCatalog.h"
#include "Models/ProviderSettings.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/OnDeviceModel.h"
#include "Platform/Core/Task.h"
#include "Providers/LLMProvider.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// What building a backend needs besides the settings; made once at start-up.
struct ProviderContext {
    std::shared_ptr<HttpClient> http;
    Keychain keychain;
    std::shared_ptr<OnDeviceModel> onDevice;
    std::string anthropicBaseURL = defaultAnthropicBaseURL();
    std::string geminiBaseURL = defaultGeminiBaseURL();

    // The two service roots from QV_ANTHROPIC_API_URL and QV_GEMINI_API_URL when set, else the
    // production hosts. Read once, when called.
    static ProviderContext fromEnvironment(std::shared_ptr<HttpClient> http, Keychain keychain,
                                           std::shared_ptr<OnDeviceModel> onDevice);

    static std::string defaultAnthropicBaseURL();
    static std::string defaultGeminiBaseURL();
};

// Building backends from the catalogue (Models/ProviderCatalog.h), and smart routing.
namespace provider_registry {

// A new backend with the current key (read from the secret store and trimmed; missing counts as
// empty). Nothing for an id outside the catalogue, the custom provider without a base URL, and
// the on-device provider when its model is unavailable. Sends nothing over the network.
Task<std::shared_ptr<LLMProvider>> makeProvider(std::string id, ProviderSettings settings,
                                                ProviderContext context);

// The first provider of the strategy's list with a non-empty stored key (not trimmed), else the
// selected provider.
Task<std::string> routedProviderID(ProviderSettings settings, ProviderContext context);

}  // namespace provider_registry

}  // namespace qv
