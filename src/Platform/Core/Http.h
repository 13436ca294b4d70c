#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Task.h"

namespace qv {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};

// Case-insensitive look-up of the first header with this name.
std::optional<std::string> findHeader(const std::vector<HttpHeader>& headers,
                                      std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;
    std::string contentType = "application/json";
    // Idle time allowed until the reply starts and between two reads of its body.
    std::chrono::milliseconds timeout{60'000};
    // A request with a key or token: https only (plain http only to loopback) and no redirects,
    // so the credential never travels in clear or to a host it was not meant for.
    bool carriesCredentials = false;
    // Each road sets the three below for its own replies. A byte now and then keeps the idle
    // limit from ever passing, so a trickling reply is cut by these instead, set far above what a
    // slow but working server needs.
    // The whole exchange, head and body, within this; zero for no limit.
    std::chrono::milliseconds totalTimeout{0};
    // Once the head has come, every window of this length brings at least leastRateBytes of
    // body; zero bytes for no floor.
    std::size_t leastRateBytes = 0;
    std::chrono::milliseconds leastRateWindow{0};
    // `send` refuses a body past this (ErrorCode::TooLarge), before reading it when the head
    // states a larger length.
    std::size_t maxBodyBytes = std::numeric_limits<std::size_t>::max();
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view name) const {
        return findHeader(headers, name);
    }
};

// A reply whose body is read piece by piece. Reads are sequential: await one before the next.
class HttpStream {
public:
    int status() const;
    const std::vector<HttpHeader>& headers() const;
    std::optional<std::string> header(std::string_view name) const;

    // The next bytes of the body; nullopt at its end.
    Task<Result<std::optional<std::string>>> readChunk();
    // The rest of the body; ErrorCode::TooLarge ("more than N bytes") when it exceeds maxBytes.
    Task<Result<std::string>> readAll(size_t maxBytes = std::numeric_limits<size_t>::max());
    // The length the head states, when it states one.
    std::optional<std::uint64_t> statedLength() const;

    struct Impl;
    explicit HttpStream(std::shared_ptr<Impl> impl);

private:
    std::shared_ptr<Impl> impl_;
};

bool isLoopbackHost(std::string_view host);
// Ok for https URLs and for http URLs to a loopback host.
Result<void> checkCredentialUrl(std::string_view url);

class HttpClient {
public:
    HttpClient();

    // Errors: Cancelled, TimedOut, Network, Tls, InvalidInput (bad URL, a credential over plain
    // http, or a CR, LF or NUL in a header, refused before anything is sent), Unavailable (the
    // HTTP module cannot be loaded). An HTTP error status is not an error here: check
    // response.status.
    Task<Result<HttpResponse>> send(HttpRequest request, Cancellable cancel = Cancellable());
    Task<Result<HttpStream>> open(HttpRequest request, Cancellable cancel = Cancellable());

    // Requests of this process whose exchange is not over (sent, or a reply not yet let go).
    // Main thread only; tests that drive the program step by step wait for it to settle.
    static int exchangesInFlight();

private:
    // libsoup's session, made with the first request (which loads the HTTP module).
    gobj::Ptr<GObject> session_;
};

}  // namespace qv
