#pragma once

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Task.h"
#include "Providers/LLMFailure.h"
#include "Providers/LLMProvider.h"
#include "Providers/LLMStreamReader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The one road of the hosted backends to their services: address check, request, status check,
// body, and the masking of the key in every error text on the way, so no backend can leave a
// step out.
namespace provider_http {

inline constexpr std::chrono::milliseconds kModelTimeout{240'000};

// An error reply's body is kept up to this many bytes; the rest is counted, not kept. Without a
// stated length the count stops past the limit, so an endless body ends the wait too.
inline constexpr std::size_t kErrorBodyBytes = 16 * 1024;
inline constexpr std::uint64_t kErrorBodyCountLimit = 64ull * 1024 * 1024;

// What a model's reply is held to besides the idle limit. A streamed answer of many minutes
// sends far more than the floor in every window, even while it only thinks aloud, and so does a
// proxy's keep-alive comment every 15 s; a server that sends a byte now and then to keep the idle
// limit from passing does not.
inline constexpr std::size_t kLeastBytesPerWindow = 64;
struct Limits {
    std::chrono::milliseconds idle = kModelTimeout;
    std::size_t leastRateBytes = kLeastBytesPerWindow;
    std::chrono::milliseconds leastRateWindow = kModelTimeout;
    // An error reply's body after its head: what came by then is shown.
    std::chrono::milliseconds errorBody{30'000};
    std::uint64_t errorBodyCount = kErrorBodyCountLimit;
    // A reply read whole rather than streamed.
    std::size_t maxReplyBytes = 64 * 1024 * 1024;
};

// How much of an error body was counted: all of it, more than the count (the count stopped at
// its limit), or at least the count (the time for it ran out).
enum class BodyCount { Whole, MoreThan, AtLeast };

// What an error carries of a body that began with `start` and ran `total` bytes, every echo of
// `secret` masked first: the body as UTF-8 text when it was kept whole; else its first
// kErrorBodyBytes (back to a character boundary; a key piece at the cut masked too), then
// "... (N bytes)", "... (more than N bytes)" or "... (at least N bytes)". Empty when the kept
// start is not UTF-8.
std::string errorBodyText(std::string start, std::uint64_t total, std::string_view secret = {},
                          BodyCount count = BodyCount::Whole);

// One POST of a JSON body that carries a key.
struct Call {
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    // Replaced by "***" wherever an error text echoes it. A key with a control character is
    // refused before anything is sent, with `LLMError::badKey(providerName)`.
    std::string secret;
    std::string providerName;
    // The error detail for an address that does not parse; never the address alone, which may
    // hold a key (it is masked here all the same).
    std::string badUrlDetail = "bad URL";
    Limits limits;
};

using ReaderFactory = std::function<std::shared_ptr<LLMStreamReader>(LLMStreamCallbacks)>;

// Streams the reply through the reader `makeReader` builds from `callbacks`, after reporting
// `Connected` once the reply head is a success. An error status fails with `LLMError::http`
// carrying the body as errorBodyText gives it; an address that is not http or
// https fails with `LLMError::decoding("no response")`.
Task<LLMResult> stream(std::shared_ptr<HttpClient> http, Call call, ReaderFactory makeReader,
                       LLMStreamCallbacks callbacks, Cancellable cancel);

// The same road for a reply read whole: the body of a 2xx reply.
Task<Result<std::string, LLMFailure>> fetch(std::shared_ptr<HttpClient> http, Call call,
                                            Cancellable cancel);

// Replaces every echo of `secret` with "***", so an error text never shows a key.
std::string maskSecret(std::string text, std::string_view secret);
LLMFailure maskSecret(LLMFailure failure, std::string_view secret);

}  // namespace provider_http

}  // namespace qv
