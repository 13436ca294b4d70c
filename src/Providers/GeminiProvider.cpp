/*
 * Sends a conversation to the generate-content service, either as a stream or as one plain call.
 * Both entry points check the key and encode the body on a worker through encodedBody, and both
 * build their call with request(). stream() reads the reply through GeminiStreamReader and turns
 * to completeWith when the streaming endpoint answers 400 or 404. completeWith fetches the full
 * reply and leaves it to parse(), which uses the stream reader's static helpers, so both ways
 * interpret parts and usage alike.
 */
#include "Providers/GeminiProvider.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/Json.h"
#include "Providers/GeminiRequest.h"
#include "Providers/GeminiStreamReader.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/ProviderHttp.h"

namespace qv {

GeminiProvider::GeminiProvider(std::string apiKey, std::string baseURL,
                               std::shared_ptr<HttpClient> http)
    : apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)), http_(std::move(http)) {}

ModelCapabilities GeminiProvider::capabilities(std::string_view model) const {
    return ModelCapabilities{true, true, model_reasoning_support::gemini(model)};
}

namespace {

// Every turn sends the whole conversation again: it is encoded on a worker.
Task<std::string> encodedBody(LLMContext messages, std::vector<ToolSpec> tools, std::string model) {
    // The lambda takes all three values over, so the worker does not depend on this coroutine's
    // parameters.
    Task<std::string> encoding = runInThread(
        [messages = std::move(messages), tools = std::move(tools), model = std::move(model)] {
            return dumpJson(gemini_request::body(messages, tools, model));
        });
    std::string body = co_await std::move(encoding);
    co_return body;
}

}  // namespace

Task<LLMResult> GeminiProvider::complete(LLMContext messages, std::vector<ToolSpec> tools,
                                         std::string model, Cancellable cancel) {
    if (apiKey_.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Gemini")));
    // The model is copied here because completeWith still needs it for the address.
    Task<std::string> encoding = encodedBody(std::move(messages), std::move(tools), model);
    std::string body = co_await std::move(encoding);
    Task<LLMResult> calling = completeWith(std::move(body), std::move(model), cancel);
    co_return co_await std::move(calling);
}

// Shared by complete() and the fallback in stream(). It does not check the key; both callers have
// done so before they encode the body.
Task<LLMResult> GeminiProvider::completeWith(std::string body, std::string model,
                                             Cancellable cancel) {
    provider_http::Call call = request(gemini_request::path(model, "generateContent"));
    call.body = std::move(body);
    // A named task: g++ 12 can destroy temporaries inside a co_await operand twice.
    Task<Result<std::string, LLMFailure>> fetching =
        provider_http::fetch(http_, std::move(call), cancel);
    auto reply = co_await std::move(fetching);
    // A failed fetch is passed on unchanged; parse() sees only the bytes of a successful one.
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return parse(*reply);
}

Task<LLMResult> GeminiProvider::stream(LLMContext messages, std::vector<ToolSpec> tools,
                                       std::string model, LLMStreamCallbacks callbacks,
                                       Cancellable cancel) {
    if (apiKey_.empty()) co_return std::unexpected(LLMFailure(LLMError::noKey("Gemini")));
    Task<std::string> encoding = encodedBody(std::move(messages), std::move(tools), model);
    std::string body = co_await std::move(encoding);
    // The query is added after path() has escaped the model name, so its "?" stays a real
    // separator. alt=sse asks for "data:" lines, the form GeminiStreamReader reads; the service
    // otherwise streams a JSON array.
    provider_http::Call call =
        request(gemini_request::path(model, "streamGenerateContent") + "?alt=sse");
    call.headers.push_back({"Accept", "text/event-stream"});
    // Copied, not moved: the fallback below sends the same body again without encoding the
    // conversation twice.
    call.body = body;
    // Kept because the originals are moved into the streaming call, and the fallback still has to
    // report through them.
    const LLMStreamCallbacks progress = callbacks;
    Task<LLMResult> streaming = provider_http::stream(
        http_, std::move(call),
        [](LLMStreamCallbacks c) { return std::make_shared<GeminiStreamReader>(std::move(c)); },
        std::move(callbacks), cancel);
    LLMResult streamed = co_await std::move(streaming);
    // Null both on success and when the failure holds no LLMError; either way the streamed result
    // is returned as it is.
    const LLMError* refused = streamed ? nullptr : streamed.error().llmError();
    // A status such as 401 or 500 is returned at once, since only 400 and 404 are taken as a sign
    // that streaming is not available.
    if (refused == nullptr || refused->kind != LLMError::Kind::Http ||
        (refused->status != 400 && refused->status != 404)) {
        co_return streamed;
    }
    // Some models and proxies have no streaming endpoint: the plain call, handed over at once.
    progress.activity(LLMStreamActivity::Connected);
    Task<LLMResult> plainCall = completeWith(std::move(body), std::move(model), cancel);
    LLMResult plain = co_await std::move(plainCall);
    // If the plain call fails too, nothing is handed over and the caller gets that call's error,
    // not the one from streaming.
    if (plain) handOver(*plain, progress);
    co_return plain;
}

provider_http::Call GeminiProvider::request(std::string path) const {
    provider_http::Call call;
    // The path brings its own leading slash, so the base URL is expected without a trailing one.
    call.url = baseURL_ + path;
    // The key goes in a header, never in the address, where proxies and logs would keep it.
    call.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", apiKey_}};
    call.secret = apiKey_;
    call.providerName = "Gemini";
    return call;
}

LLMResult GeminiProvider::parse(std::string_view bytes) {
    try {
        // Parsed only for the exception, whose text becomes the error message; the values are read
        // from the tape below.
        Json checked = Json::parse(bytes);
        (void)checked;
    } catch (const Json::exception& e) {
        return std::unexpected(LLMFailure(Error{ErrorCode::InvalidData, e.what(), 0}));
    }
    JsonTape tape;
    // The parts are read through the tape, which therefore has to live until the loop and the
    // usage lookup are done.
    JsonTape::Value parts = tape.parse(bytes) ? GeminiStreamReader::firstCandidateParts(tape.root())
                                              : JsonTape::Value();
    // Valid JSON such as {"candidates":[]} ends here as a failure, so it cannot pass for an empty
    // answer.
    if (!parts) return std::unexpected(LLMFailure(LLMError::decoding("no candidates")));
    LLMResponse response;
    std::string text;
    std::string reasoning;
    // A function call is tested first, then the thought flag, and what remains is visible text.
    // Pieces of the same kind are joined in the order of the parts.
    for (JsonTape::Value part = parts.first(); part; part = part.next()) {
        if (std::optional<LLMToolCall> call = GeminiStreamReader::toolCallOfPart(part)) {
            response.toolCalls.push_back(std::move(*call));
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
