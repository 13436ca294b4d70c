#pragma once

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Task.h"
#include "Providers/LLMFailure.h"
#include "Providers/LLMStreamReader.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// The transport steps the hosted backends share.
namespace ProviderHttp {

inline constexpr std::chrono::milliseconds kModelTimeout{240'000};

enum class UrlCheck { Valid, Invalid, NotHttp };
UrlCheck checkUrl(std::string_view url);

// Replaces every echo of `secret` with "***", so an error text never shows a key.
std::string maskSecret(std::string text, std::string_view secret);
LLMFailure maskSecret(LLMFailure failure, std::string_view secret);

// Sends the request and waits for the reply head.
Task<Result<HttpStream, LLMFailure>> open(std::shared_ptr<HttpClient> client, HttpRequest request,
                                          Cancellable cancel);

// Reads an error reply whole: `LLMError::http` with the body as UTF-8 text (empty when it is
// not UTF-8), echoes of `secret` masked.
Task<LLMFailure> httpFailure(HttpStream stream, std::string secret);

// Feeds the body to the reader chunk by chunk until the reply ends, then reports the reader's own
// failure (an error event), if any.
Task<Result<void, LLMFailure>> pump(HttpStream stream, std::shared_ptr<LLMStreamReader> reader);

}  // namespace ProviderHttp

}  // namespace qv
