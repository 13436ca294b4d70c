/*
 * Sends a conversation to the Messages endpoint and streams the reply back. stream() checks the
 * key, has anthropic_request::body build the JSON on a worker, and gives the finished call to
 * provider_http::stream together with a factory for AnthropicStreamReader. The caller's callbacks
 * travel into that reader, and the awaited task yields the reply or the failure.
 */
#include "Providers/AnthropicProvider.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/Json.h"
#include "Providers/AnthropicRequest.h"
#include "Providers/AnthropicStreamReader.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/ProviderHttp.h"

namespace qv {

AnthropicProvider::AnthropicProvider(std::string apiKey, std::string baseURL,
                                     std::shared_ptr<HttpClient> http)
    : apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)), http_(std::move(http)) {}

// The last value comes from the same check that makes the request body enable thinking, so what is
// reported here and what is sent agree.
ModelCapabilities AnthropicProvider::capabilities(std::string_view model) const {
    return ModelCapabilities{true, true, model_reasoning_support::anthropic(model)};
}

Task<LLMResult> AnthropicProvider::stream(LLMContext messages, std::vector<ToolSpec> tools,
                                          std::string model, LLMStreamCallbacks callbacks,
                                          Cancellable cancel) {
    if (apiKey_.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Claude")));
    // Every turn sends the whole conversation again: it is encoded on a worker.
    Task<std::string> encoding =
        runInThread([messages = std::move(messages), tools = std::move(tools), model] {
            // The lambda owns the moved messages and tools and a copy of the model, so the worker
            // reads nothing from the coroutine's parameters.
            Json body = anthropic_request::body(messages, tools, model);
            body["stream"] = true;
            return dumpJson(body);
        });
    provider_http::Call call;
    call.url = baseURL_ + "/v1/messages";
    call.headers = {{"x-api-key", apiKey_},
                    {"anthropic-version", "2023-06-01"},
                    {"content-type", "application/json"},
                    {"accept", "text/event-stream"}};
    call.body = co_await std::move(encoding);
    call.secret = apiKey_;
    call.providerName = "Claude";
    Task<LLMResult> task = provider_http::stream(
        http_, std::move(call),
        [](LLMStreamCallbacks c) { return std::make_shared<AnthropicStreamReader>(std::move(c)); },
        std::move(callbacks), cancel);
    co_return co_await std::move(task);
}

}  // namespace qv
