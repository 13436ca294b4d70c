#pragma once

#include "Platform/Core/Http.h"
#include "Providers/LLMProvider.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The backend of every service that speaks the chat-completions protocol with server-sent events.
class OpenAICompatibleProvider final : public StreamedProvider {
public:
    struct Config {
        std::string id;
        std::string displayName;
        std::string baseURL;  // "/chat/completions" is appended unchanged
        std::string apiKey;
        std::vector<std::string> models;
        std::string defaultModel;
        std::set<std::string> visionModels;  // exact names
        std::map<std::string, std::string> extraHeaders;
        // A hosted service refuses a request without a key with a bare 401 or a dropped
        // connection, so none is sent; a custom endpoint (a server on this machine) may need none.
        bool keyRequired = true;

        bool operator==(const Config&) const = default;
    };

    OpenAICompatibleProvider(Config config, std::shared_ptr<HttpClient> http);

    // What a base URL gets when the key must not go to it: anything but https, or plain http to
    // a host other than this computer. The same text stops the request and warns under the
    // custom endpoint's field. None for a usable or blank address.
    static constexpr const char* kInsecureBaseURL =
        "Base URL must use https (loopback may use http for testing).";
    static std::optional<std::string> baseURLProblem(std::string_view baseURL);

    const Config& config() const { return config_; }

    std::string id() const override { return config_.id; }
    std::string defaultModel() const override { return config_.defaultModel; }
    ModelCapabilities capabilities(std::string_view model) const override;

    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override;

private:
    Config config_;
    std::shared_ptr<HttpClient> http_;
};

}  // namespace qv
