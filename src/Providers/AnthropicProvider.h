#pragma once

#include "Platform/Core/Http.h"
#include "Providers/LLMProvider.h"

#include <memory>
#include <string>

namespace qv {

// The backend of the Messages protocol.
class AnthropicProvider final : public StreamedProvider {
public:
    static constexpr std::string_view kProductionBaseURL = "https://api.anthropic.com";

    // `baseURL` is the service root; "/v1/messages" is appended.
    AnthropicProvider(std::string apiKey, std::string baseURL, std::shared_ptr<HttpClient> http);

    std::string id() const override { return "anthropic"; }
    std::string defaultModel() const override { return "claude-sonnet-4-5"; }
    ModelCapabilities capabilities(std::string_view model) const override;

    // Fails with `LLMError::noKey("Claude")` before any network activity when the key is empty.
    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override;

private:
    std::string apiKey_;
    std::string baseURL_;
    std::shared_ptr<HttpClient> http_;
};

}  // namespace qv
