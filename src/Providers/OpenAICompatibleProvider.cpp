#include "Providers/OpenAICompatibleProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/OpenAIRequest.h"
#include "Providers/OpenAIStreamReader.h"
#include "Providers/ProviderHttp.h"

namespace qv {

OpenAICompatibleProvider::OpenAICompatibleProvider(Config config, std::shared_ptr<HttpClient> http)
    : config_(std::move(config)), http_(std::move(http)) {}

std::optional<std::string> OpenAICompatibleProvider::baseURLProblem(std::string_view baseURL) {
    if (baseURL.empty() || checkCredentialUrl(baseURL)) return std::nullopt;
    return std::string(kInsecureBaseURL);
}

ModelCapabilities OpenAICompatibleProvider::capabilities(std::string_view model) const {
    return ModelCapabilities{config_.visionModels.contains(std::string(model)), true,
                             ModelReasoningSupport::openAICompatible(model)};
}

Task<LLMResult> OpenAICompatibleProvider::complete(std::vector<LLMMessage> messages,
                                                   std::vector<ToolSpec> tools, std::string model,
                                                   Cancellable cancel) {
    // A named task: g++ 12 can destroy an aggregate temporary inside a co_await twice.
    LLMStreamCallbacks none;
    Task<LLMResult> task =
        stream(std::move(messages), std::move(tools), std::move(model), std::move(none), cancel);
    co_return co_await std::move(task);
}

Task<LLMResult> OpenAICompatibleProvider::stream(std::vector<LLMMessage> messages,
                                                 std::vector<ToolSpec> tools, std::string model,
                                                 LLMStreamCallbacks callbacks, Cancellable cancel) {
    const Config config = config_;  // the frame keeps its own copy across suspensions
    const std::string url = config.baseURL + "/chat/completions";
    // Refused before anything is built, with a text the user can act on: the key would travel in
    // the clear, or to a scheme that is not the web's.
    if (auto problem = baseURLProblem(config.baseURL)) {
        co_return std::unexpected(LLMFailure(LLMError::refused(std::move(*problem))));
    }
    switch (ProviderHttp::checkUrl(url)) {
        case ProviderHttp::UrlCheck::Valid:
            break;
        case ProviderHttp::UrlCheck::Invalid:
            co_return std::unexpected(LLMFailure(LLMError::decoding(
                ProviderHttp::maskSecret("bad URL " + config.baseURL, config.apiKey))));
        case ProviderHttp::UrlCheck::NotHttp:
            co_return std::unexpected(LLMFailure(LLMError::decoding("no response")));
    }

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    for (auto& [name, value] : OpenAIRequest::headers(config.apiKey, config.extraHeaders)) {
        request.headers.push_back(HttpHeader{std::move(name), std::move(value)});
    }
    request.body = dumpJson(OpenAIRequest::body(messages, tools, model));
    request.timeout = ProviderHttp::kModelTimeout;
    request.carriesCredentials = true;

    auto opened = co_await ProviderHttp::open(http_, std::move(request), cancel);
    if (!opened) co_return std::unexpected(ProviderHttp::maskSecret(opened.error(), config.apiKey));
    HttpStream reply = std::move(*opened);
    if (reply.status() < 200 || reply.status() > 299) {
        LLMFailure failure = co_await ProviderHttp::httpFailure(reply, config.apiKey);
        co_return std::unexpected(std::move(failure));
    }
    callbacks.activity(LLMStreamActivity::Connected);
    auto reader = std::make_shared<OpenAIStreamReader>(std::move(callbacks));
    auto pumped = co_await ProviderHttp::pump(reply, reader);
    if (!pumped) co_return std::unexpected(ProviderHttp::maskSecret(pumped.error(), config.apiKey));
    co_return reader->response();
}

Task<Result<std::string, LLMFailure>> OpenAICompatibleProvider::post(
    std::shared_ptr<HttpClient> http, std::string url, std::vector<HttpHeader> headers, Json body,
    Cancellable cancel) {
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
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = dumpJson(body);
    request.timeout = ProviderHttp::kModelTimeout;
    request.carriesCredentials = true;
    auto opened = co_await ProviderHttp::open(http, std::move(request), cancel);
    if (!opened) co_return std::unexpected(opened.error());
    HttpStream reply = std::move(*opened);
    if (reply.status() < 200 || reply.status() > 299) {
        LLMFailure failure = co_await ProviderHttp::httpFailure(reply, "");
        co_return std::unexpected(std::move(failure));
    }
    auto all = co_await reply.readAll();
    if (!all) co_return std::unexpected(LLMFailure(all.error()));
    co_return std::move(*all);
}

}  // namespace qv
