#include "Providers/ProviderHttp.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/SecretMask.h"
#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv::provider_http {

namespace {

enum class UrlCheck { Valid, Invalid, NotHttp };

UrlCheck checkUrl(std::string_view url) {
    const auto parts = parseUrl(url);
    if (!parts) return UrlCheck::Invalid;
    const std::string scheme = text::toLower(parts->scheme);
    return scheme == "http" || scheme == "https" ? UrlCheck::Valid : UrlCheck::NotHttp;
}

}  // namespace

std::string errorBodyText(std::string start, std::uint64_t total, std::string_view secret,
                          BodyCount count) {
    if (total <= kErrorBodyBytes && count == BodyCount::Whole) {
        std::string masked = maskSecret(std::move(start), secret);
        return text::isValidUtf8(masked) ? masked : std::string();
    }
    // Masked before the cut, so a key echoed across it is masked whole, never shown in part.
    std::string kept = secret_mask::maskThenCut(
        std::move(start), secret,
        [](std::string masked) {
            // The start ends where the reading stopped, perhaps inside a character.
            std::size_t end = std::min<std::size_t>(masked.size(), kErrorBodyBytes);
            while (end > 0 && end < masked.size() &&
                   (static_cast<unsigned char>(masked[end]) & 0xC0) == 0x80) {
                --end;
            }
            masked.resize(end);
            return masked;
        },
        true);
    if (!text::isValidUtf8(kept)) return {};
    const char* how = count == BodyCount::MoreThan  ? "more than "
                      : count == BodyCount::AtLeast ? "at least "
                                                    : "";
    return kept + "... (" + how + std::to_string(total) + " bytes)";
}

namespace {

// Reads an error reply's body up to the bound and counts the rest without keeping it: a server
// that answers an error with megabytes cannot fill the memory or the error text, and one that
// drips it is cut off when its time is up. `reading` cancels the reply's reads.
Task<LLMFailure> httpFailure(HttpStream stream, std::string secret, Cancellable reading,
                             Limits limits) {
    // Kept a key's length past the bound, so that a key echoed across it is masked whole
    // before the cut, never shown in part.
    const std::size_t keep = kErrorBodyBytes + secret.size() + 1;
    std::string start;
    std::uint64_t total = 0;
    BodyCount count = BodyCount::Whole;
    const std::optional<std::uint64_t> stated = stream.statedLength();
    auto timeUp = std::make_shared<bool>(false);
    TimeoutSource timer(limits.errorBody, [reading, timeUp] {
        *timeUp = true;
        reading.cancel();
    });
    for (;;) {
        auto chunk = co_await stream.readChunk();
        if (!chunk && *timeUp) {
            count = BodyCount::AtLeast;
            break;
        }
        if (!chunk) co_return LLMFailure(chunk.error());
        if (!*chunk) break;
        total += (*chunk)->size();
        if (start.size() < keep) start.append(**chunk, 0, keep - start.size());
        // Past the bound, the size the head states is taken at its word; without one the rest
        // is counted, up to a limit.
        if (total > kErrorBodyBytes && stated) break;
        if (total > limits.errorBodyCount) {
            count = BodyCount::MoreThan;
            total = limits.errorBodyCount;
            break;
        }
    }
    timer.cancel();
    const std::uint64_t size = count == BodyCount::Whole && total > kErrorBodyBytes && stated
                                   ? std::max(*stated, total)
                                   : total;
    co_return LLMFailure(
        LLMError::http(stream.status(), errorBodyText(std::move(start), size, secret, count)));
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
    request.timeout = call.limits.idle;
    request.leastRateBytes = call.limits.leastRateBytes;
    request.leastRateWindow = call.limits.leastRateWindow;
    request.carriesCredentials = true;
    // A child, so that the error body's own time limit can end its reading.
    const Cancellable reading = cancel.child();
    auto opened = co_await http->open(std::move(request), reading);
    if (!opened) co_return std::unexpected(LLMFailure(opened.error()));
    HttpStream reply = std::move(*opened);
    if (reply.status() < 200 || reply.status() > 299) {
        LLMFailure failure = co_await httpFailure(reply, call.secret, reading, call.limits);
        co_return std::unexpected(std::move(failure));
    }
    co_return reply;
}

// How much of a reply that is not an event stream its error quotes.
constexpr std::size_t kQuotedBodyCharacters = 300;

bool saysEventStream(const std::optional<std::string>& contentType) {
    if (!contentType) return false;
    std::string type = text::toLower(*contentType);
    return type.starts_with("text/event-stream");
}

// Whether the first line that is not blank is a field or a comment of an event stream.
bool looksLikeEventStream(std::string_view body) {
    std::size_t at = 0;
    while (at < body.size() && (body[at] == '\n' || body[at] == '\r' || body[at] == ' ')) ++at;
    std::string_view line = body.substr(at, body.find_first_of("\r\n", at) - at);
    if (line.starts_with(":")) return true;
    for (std::string_view field : {"data", "event", "id", "retry"}) {
        if (line.starts_with(field) && (line.size() == field.size() || line[field.size()] == ':')) {
            return true;
        }
    }
    return false;
}

// Feeds the body to the reader until the reply ends, then reports the reader's own failure (an
// error event), if any.
Task<Result<void, LLMFailure>> pump(HttpStream stream, std::shared_ptr<LLMStreamReader> reader,
                                    std::string secret) {
    // A server or proxy that ignores the request for a stream answers with a plain body; read
    // as events it would give an empty reply, and the answer would be lost without a word. A
    // body that is not labelled as a stream is looked at first, and is fed on only when it
    // begins like one.
    if (!saysEventStream(stream.header("Content-Type"))) {
        std::string start;
        bool ended = false;
        while (start.size() < 4 * kQuotedBodyCharacters &&
               start.find_first_of("\r\n", start.find_first_not_of("\r\n ")) == std::string::npos) {
            auto chunk = co_await stream.readChunk();
            if (!chunk) co_return std::unexpected(LLMFailure(chunk.error()));
            if (!*chunk) {
                ended = true;
                break;
            }
            start += **chunk;
        }
        if (!looksLikeEventStream(start)) {
            while (!ended && start.size() < 4 * kQuotedBodyCharacters) {
                auto chunk = co_await stream.readChunk();
                if (!chunk || !*chunk) break;
                start += **chunk;
            }
            // Masked before the quote is cut, and a key the cut splits is masked too.
            std::string quoted = secret_mask::maskThenCut(
                text::makeValidUtf8(start), secret,
                [](std::string body) {
                    return text::trim(text::graphemePrefix(body, kQuotedBodyCharacters));
                },
                !ended);
            co_return std::unexpected(
                LLMFailure(LLMError::decoding("the reply is not an event stream: " + quoted)));
        }
        reader->feed(start);
        if (ended) {
            reader->finish();
            if (reader->error()) co_return std::unexpected(LLMFailure(*reader->error()));
            co_return Result<void, LLMFailure>();
        }
    }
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
    return secret_mask::mask(std::move(text), secret);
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
    auto pumped = co_await pump(std::move(*reply), reader, secret);
    if (!pumped) co_return std::unexpected(maskSecret(std::move(pumped.error()), secret));
    co_return reader->response();
}

Task<Result<std::string, LLMFailure>> fetch(std::shared_ptr<HttpClient> http, Call call,
                                            Cancellable cancel) {
    const std::string secret = call.secret;
    const std::size_t maxReplyBytes = call.limits.maxReplyBytes;
    Task<Result<HttpStream, LLMFailure>> starting = start(http, std::move(call), cancel);
    auto reply = co_await std::move(starting);
    if (!reply) co_return std::unexpected(maskSecret(std::move(reply.error()), secret));
    auto all = co_await reply->readAll(maxReplyBytes);
    if (!all) co_return std::unexpected(maskSecret(LLMFailure(all.error()), secret));
    co_return std::move(*all);
}

}  // namespace qv::provider_http
