/*
 * Sends a conversation to a chat-completions service and streams the reply. `stream` checks the
 * key and the address, has the body encoded on a worker, then hands the finished call to
 * `provider_http::stream`, which feeds the reply to an `OpenAIStreamReader`. The configuration is
 * set once in the constructor and only read afterwards.
 */
#include "Providers/OpenAICompatibleProvider.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/Json.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/OpenAIRequest.h"
#include "Providers/OpenAIStreamReader.h"
#include "Providers/ProviderHttp.h"

namespace qv {

OpenAICompatibleProvider::OpenAICompatibleProvider(Config config, std::shared_ptr<HttpClient> http)
    : config_(std::move(config)), http_(std::move(http)) {}

std::optional<std::string> OpenAICompatibleProvider::baseURLProblem(std::string_view baseURL) {
    // A blank address counts as no problem, so an unfilled field shows no warning.
    if (baseURL.empty() || checkCredentialUrl(baseURL)) return std::nullopt;
    return std::string(kInsecureBaseURL);
}

ModelCapabilities OpenAICompatibleProvider::capabilities(std::string_view model) const {
    // The vision lookup compares the whole name with case, so a listed "abc" does not cover "ABC"
    // or "abc-2".
    return ModelCapabilities{config_.visionModels.contains(std::string(model)), true,
                             model_reasoning_support::openAICompatible(model)};
}

Task<LLMResult> OpenAICompatibleProvider::stream(LLMContext messages, std::vector<ToolSpec> tools,
                                                 std::string model, LLMStreamCallbacks callbacks,
                                                 Cancellable cancel) {
    // Checked before the address, so with both at fault the missing key is the one reported.
    if (config_.keyRequired && config_.apiKey.empty()) {
        co_return std::unexpected(LLMFailure(LLMError::noKey(config_.displayName)));
    }
    // Refused before anything is built, with a text the user can act on: the key would travel in
    // the clear, or to a scheme that is not the web's.
    if (auto problem = baseURLProblem(config_.baseURL)) {
        co_return std::unexpected(LLMFailure(LLMError::refused(std::move(*problem))));
    }
    provider_http::Call call;
    call.url = config_.baseURL + "/chat/completions";
    for (auto& [name, value] : openai_request::headers(config_.apiKey, config_.extraHeaders)) {
        call.headers.push_back(HttpHeader{std::move(name), std::move(value)});
    }
    // Every turn sends the whole conversation again: it is encoded on a worker.
    Task<std::string> encoding =
        runInThread([messages = std::move(messages), tools = std::move(tools), model] {
            return openai_request::encodedBody(messages, tools, model);
        });
    call.body = co_await std::move(encoding);
    // The key is already in the headers; this copy lets the transport refuse control characters in
    // it and mask it in error texts.
    call.secret = config_.apiKey;
    call.providerName = config_.displayName;
    call.badUrlDetail = "bad URL " + config_.baseURL;
    // The factory runs only after a success status, so the reader gets the callbacks once the
    // connection stands.
    Task<LLMResult> task = provider_http::stream(
        http_, std::move(call),
        [](LLMStreamCallbacks c) { return std::make_shared<OpenAIStreamReader>(std::move(c)); },
        std::move(callbacks), cancel);
    co_return co_await std::move(task);
}

}  // namespace qv
