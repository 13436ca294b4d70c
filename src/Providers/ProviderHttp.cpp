#include "Providers/ProviderHttp.h"

#include "Platform/Core/Text.h"

#include <glib.h>

namespace qv::ProviderHttp {

UrlCheck checkUrl(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return UrlCheck::Invalid;
    const std::string scheme = text::toLower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
    g_uri_unref(uri);
    return scheme == "http" || scheme == "https" ? UrlCheck::Valid : UrlCheck::NotHttp;
}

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

Task<Result<HttpStream, LLMFailure>> open(std::shared_ptr<HttpClient> client, HttpRequest request,
                                          Cancellable cancel) {
    auto stream = co_await client->open(std::move(request), cancel);
    if (!stream) co_return std::unexpected(LLMFailure(stream.error()));
    co_return std::move(*stream);
}

Task<LLMFailure> httpFailure(HttpStream stream, std::string secret) {
    auto body = co_await stream.readAll();
    if (!body) co_return LLMFailure(body.error());
    std::string text = text::isValidUtf8(*body) ? std::move(*body) : std::string();
    co_return LLMFailure(LLMError::http(stream.status(), maskSecret(std::move(text), secret)));
}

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

}  // namespace qv::ProviderHttp
