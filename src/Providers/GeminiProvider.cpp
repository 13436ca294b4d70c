#include "Providers/GeminiProvider.h"

#include "Platform/Core/Json.h"
#include "Providers/GeminiRequest.h"
#include "Providers/GeminiStreamReader.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/OpenAICompatibleProvider.h"
#include "Providers/ProviderHttp.h"

namespace qv {

GeminiProvider::GeminiProvider(std::string apiKey, std::string baseURL,
                               std::shared_ptr<HttpClient> http)
    : apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)), http_(std::move(http)) {}

ModelCapabilities GeminiProvider::capabilities(std::string_view model) const {
    return ModelCapabilities{true, true, ModelReasoningSupport::gemini(model)};
}

Task<LLMResult> GeminiProvider::complete(std::vector<LLMMessage> messages,
                                         std::vector<ToolSpec> tools, std::string model,
                                         Cancellable cancel) {
    const std::string key = apiKey_;
    if (key.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Gemini")));
    // The key goes in a header, never in the address, where proxies and logs would keep it.
    std::vector<HttpHeader> headers = {{"Content-Type", "application/json"},
                                       {"x-goog-api-key", key}};
    // A named task: g++ 12 can destroy temporaries inside a co_await operand twice.
    Task<Result<std::string, LLMFailure>> call = OpenAICompatibleProvider::post(
        http_, baseURL_ + GeminiRequest::path(model, "generateContent"), std::move(headers),
        GeminiRequest::body(messages, tools, model), cancel);
    auto reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(ProviderHttp::maskSecret(reply.error(), key));
    co_return parse(*reply);
}

Task<LLMResult> GeminiProvider::stream(std::vector<LLMMessage> messages,
                                       std::vector<ToolSpec> tools, std::string model,
                                       LLMStreamCallbacks callbacks, Cancellable cancel) {
    const std::string key = apiKey_;
    if (key.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Gemini")));
    const std::string url =
        baseURL_ + GeminiRequest::path(model, "streamGenerateContent") + "?alt=sse";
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
    // The key goes in a header, never in the address, where proxies and logs would keep it.
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "text/event-stream"},
                       {"x-goog-api-key", key}};
    request.body = dumpJson(GeminiRequest::body(messages, tools, model));
    request.timeout = ProviderHttp::kModelTimeout;
    request.carriesCredentials = true;

    auto opened = co_await ProviderHttp::open(http_, std::move(request), cancel);
    if (!opened) co_return std::unexpected(ProviderHttp::maskSecret(opened.error(), key));
    HttpStream reply = std::move(*opened);
    const int status = reply.status();
    if (status < 200 || status > 299) {
        LLMFailure failure = co_await ProviderHttp::httpFailure(reply, key);
        if (status != 400 && status != 404) co_return std::unexpected(std::move(failure));
        if (failure.error()) co_return std::unexpected(std::move(failure));
        callbacks.activity(LLMStreamActivity::Connected);
        Task<LLMResult> call =
            complete(std::move(messages), std::move(tools), std::move(model), cancel);
        LLMResult plain = co_await std::move(call);
        if (!plain) co_return plain;
        if (plain->reasoning && !plain->reasoning->empty()) {
            callbacks.activity(LLMStreamActivity::Reasoning);
            callbacks.reasoning(*plain->reasoning);
        }
        if (plain->content && !plain->content->empty()) callbacks.text(*plain->content);
        co_return plain;
    }
    callbacks.activity(LLMStreamActivity::Connected);
    auto reader = std::make_shared<GeminiStreamReader>(std::move(callbacks));
    auto pumped = co_await ProviderHttp::pump(reply, reader);
    if (!pumped) co_return std::unexpected(ProviderHttp::maskSecret(pumped.error(), key));
    co_return reader->response();
}

LLMResult GeminiProvider::parse(std::string_view bytes) {
    try {
        Json checked = Json::parse(bytes);
        (void)checked;
    } catch (const Json::exception& e) {
        return std::unexpected(LLMFailure(Error{ErrorCode::InvalidData, e.what(), 0}));
    }
    JsonTape tape;
    JsonTape::Value parts = tape.parse(bytes) ? GeminiStreamReader::firstCandidateParts(tape.root())
                                              : JsonTape::Value();
    if (!parts) return std::unexpected(LLMFailure(LLMError::decoding("no candidates")));
    LLMResponse response;
    std::string text;
    std::string reasoning;
    for (JsonTape::Value part = parts.first(); part; part = part.next()) {
        if (JsonTape::Value functionCall = part.object("functionCall")) {
            response.toolCalls.push_back(GeminiStreamReader::toolCall(functionCall));
        } else if (part.get("thought").isTrue()) {
            part.get("text").appendString(reasoning);
        } else {
            part.get("text").appendString(text);
        }
    }
    if (JsonTape::Value metadata = tape.root().object("usageMetadata")) {
        response.usage = GeminiStreamReader::usage(metadata);
    }
    response.content = nonEmpty(text);
    response.reasoning = nonEmpty(reasoning);
    return response;
}

}  // namespace qv
