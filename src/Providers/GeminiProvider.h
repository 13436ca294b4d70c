#pragma once

#include "Platform/Core/Http.h"
#include "Providers/LLMProvider.h"
#include "Providers/ProviderHttp.h"

#include <memory>
#include <string>

namespace qv {

// The backend of the generate-content protocol: a streaming call that falls back to the plain
// call when the streaming endpoint answers 400 or 404.
class GeminiProvider final : public LLMProvider {
public:
    static constexpr std::string_view kProductionBaseURL =
        "https://generativelanguage.googleapis.com";

    GeminiProvider(std::string apiKey, std::string baseURL, std::shared_ptr<HttpClient> http);

    std::string id() const override { return "gemini"; }
    std::string defaultModel() const override { return "gemini-2.5-pro"; }
    ModelCapabilities capabilities(std::string_view model) const override;

    // The plain call; no callbacks.
    Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                             Cancellable cancel) override;
    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override;

    // Reads a plain reply. Not JSON: the reader's error; no first candidate with content parts:
    // `LLMError::decoding("no candidates")`.
    static LLMResult parse(std::string_view bytes);

private:
    // The address and headers of one call to `path` below the service root.
    provider_http::Call request(std::string path) const;
    // The plain call with its body encoded.
    Task<LLMResult> completeWith(std::string body, std::string model, Cancellable cancel);

    std::string apiKey_;
    std::string baseURL_;
    std::shared_ptr<HttpClient> http_;
};

}  // namespace qv
