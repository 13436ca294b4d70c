#include "Providers/AnthropicProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/AnthropicRequest.h"
#include "Providers/AnthropicStreamReader.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/ProviderHttp.h"

namespace qv {

AnthropicProvider::AnthropicProvider(std::string apiKey, std::string baseURL,
                                     std::shared_ptr<HttpClient> http)
    : apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)), http_(std::move(http)) {}

ModelCapabilities AnthropicProvider::capabilities(std::string_view model) const {
    return ModelCapabilities{true, true, ModelReasoningSupport::anthropic(model)};
}

Task<LLMResult> AnthropicProvider::complete(std::vector<LLMMessage> messages,
                                            std::vector<ToolSpec> tools, std::string model,
                                            Cancellable cancel) {
    // A named task: g++ 12 can destroy an aggregate temporary inside a co_await twice.
    LLMStreamCallbacks none;
    Task<LLMResult> task =
        stream(std::move(messages), std::move(tools), std::move(model), std::move(none), cancel);
    co_return co_await std::move(task);
}

Task<LLMResult> AnthropicProvider::stream(std::vector<LLMMessage> messages,
                                          std::vector<ToolSpec> tools, std::string model,
                                          LLMStreamCallbacks callbacks, Cancellable cancel) {
    const std::string key = apiKey_;
    if (key.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Claude")));
    Json body = AnthropicRequest::body(messages, tools, model);
    body["stream"] = true;
    const std::string url = baseURL_ + "/v1/messages";
    switch (ProviderHttp::checkUrl(url)) {
        case ProviderHttp::UrlCheck::Valid:
            break;
        case ProviderHttp::UrlCheck::Invalid:
            co_return std::unexpected(LLMFailure(LLMError::decoding("bad URL")));
        case ProviderHttp::UrlCheck::NotHttp:
            co_return std::unexpected(LLMFailure(LLMError::decoding("no response")));
    }

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"x-api-key", key},
                       {"anthropic-version", "2023-06-01"},
                       {"content-type", "application/json"},
                       {"accept", "text/event-stream"}};
    request.body = dumpJson(body);
    request.timeout = ProviderHttp::kModelTimeout;
    request.carriesCredentials = true;

    auto opened = co_await ProviderHttp::open(http_, std::move(request), cancel);
    if (!opened) co_return std::unexpected(ProviderHttp::maskSecret(opened.error(), key));
    HttpStream reply = std::move(*opened);
    if (reply.status() < 200 || reply.status() > 299) {
        LLMFailure failure = co_await ProviderHttp::httpFailure(reply, key);
        co_return std::unexpected(std::move(failure));
    }
    callbacks.activity(LLMStreamActivity::Connected);
    auto reader = std::make_shared<AnthropicStreamReader>(std::move(callbacks));
    auto pumped = co_await ProviderHttp::pump(reply, reader);
    if (!pumped) co_return std::unexpected(ProviderHttp::maskSecret(pumped.error(), key));
    co_return reader->response();
}

}  // namespace qv
