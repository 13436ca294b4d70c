#include "Providers/ProviderHttp.h"

#include "Platform/Core/Text.h"

#include <glib.h>

namespace qv::ProviderHttp {

namespace {

enum class UrlCheck { Valid, Invalid, NotHttp };

UrlCheck checkUrl(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return UrlCheck::Invalid;
    const std::string scheme = text::toLower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
    g_uri_unref(uri);
    return scheme == "http" || scheme == "https" ? UrlCheck::Valid : UrlCheck::NotHttp;
}

// Reads an error reply whole.
Task<LLMFailure> httpFailure(HttpStream stream) {
    auto body = co_await stream.readAll();
    if (!body) co_return LLMFailure(body.error());
    std::string text = text::isValidUtf8(*body) ? std::move(*body) : std::string();
    co_return LLMFailure(LLMError::http(stream.status(), std::move(text)));
}

// Up to a reply head with a success status. Errors are not masked yet.
Task<Result<HttpStream, LLMFailure>> start(std::shared_ptr<HttpClient> http, Call call,
                                           Cancellable cancel) {
    if (text::hasControlCharacter(call.secret)) {
        co_return std::unexpected(LLMFailure(LLMError::badKey(call.providerName)));
    }
    switch (checkUrl(call.url)) {
        case UrlCheck::Valid:
            break;
        case UrlCheck::Invalid:
            co_return std::unexpected(LLMFailure(LLMError::decoding(call.badUrlDetail)));
        case UrlCheck::NotHttp:
            co_return std::unexpected(LLMFailure(LLMError::decoding("no response")));
    }
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(call.url);
    request.headers = std::move(call.headers);
    request.body = std::move(call.body);
    request.timeout = kModelTimeout;
    request.carriesCredentials = true;
    auto opened = co_await http->open(std::move(request), cancel);
    if (!opened) co_return std::unexpected(LLMFailure(opened.error()));
    HttpStream reply = std::move(*opened);
    if (reply.status() < 200 || reply.status() > 299) {
        LLMFailure failure = co_await httpFailure(reply);
        co_return std::unexpected(std::move(failure));
    }
    co_return reply;
}

// Feeds the body to the reader until the reply ends, then reports the reader's own failure (an
// error event), if any.
Task<Result<void, LLMFailure>> pump(HttpStream stream, std::shared_ptr<LLMStreamReader> reader) {
    while (!reader->isFinished()) {
        auto chunk = co_await stream.readChunk();
        if (!chunk) co_return std::unexpected(LLMFailure(chunk.error()));
        if (!*chunk) break;
        reader->feed(**chunk);
    }
    reader->finish();
    if (reader->error()) co_return std::unexpected(LLMFailure(*reader->error()));
    co_return Result<void, LLMFailure>();
}

}  // namespace

std::string maskSecret(std::string text, std::string_view secret) {
    // Very short keys are not masked: they would garble ordinary words.
    if (secret.size() < 4) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

LLMFailure maskSecret(LLMFailure failure, std::string_view secret) {
    if (const LLMError* e = failure.llmError()) {
        LLMError masked = *e;
        masked.body = maskSecret(std::move(masked.body), secret);
        masked.detail = maskSecret(std::move(masked.detail), secret);
        return masked;
    }
    Error masked = *failure.error();
    masked.detail = maskSecret(std::move(masked.detail), secret);
    return masked;
}

Task<LLMResult> stream(std::shared_ptr<HttpClient> http, Call call, ReaderFactory makeReader,
                       LLMStreamCallbacks callbacks, Cancellable cancel) {
    const std::string secret = call.secret;
    Task<Result<HttpStream, LLMFailure>> starting = start(http, std::move(call), cancel);
    auto reply = co_await std::move(starting);
    if (!reply) co_return std::unexpected(maskSecret(std::move(reply.error()), secret));
    callbacks.activity(LLMStreamActivity::Connected);
    std::shared_ptr<LLMStreamReader> reader = makeReader(std::move(callbacks));
    auto pumped = co_await pump(std::move(*reply), reader);
    if (!pumped) co_return std::unexpected(maskSecret(std::move(pumped.error()), secret));
    co_return reader->response();
}

Task<Result<std::string, LLMFailure>> fetch(std::shared_ptr<HttpClient> http, Call call,
                                            Cancellable cancel) {
    const std::string secret = call.secret;
    Task<Result<HttpStream, LLMFailure>> starting = start(http, std::move(call), cancel);
    auto reply = co_await std::move(starting);
    if (!reply) co_return std::unexpected(maskSecret(std::move(reply.error()), secret));
    auto all = co_await reply->readAll();
    if (!all) co_return std::unexpected(maskSecret(LLMFailure(all.error()), secret));
    co_return std::move(*all);
}

}  // namespace qv::ProviderHttp
