/*
 * Sends HTTP requests through a backend module that is loaded on demand, and hands the reply back
 * as a stream or as one whole body. send() runs open() and then readAll(), which loops over
 * readChunk() until the body ends. open() refuses bad headers and unfit credential URLs before it
 * touches the backend. A stream and its reads share one Impl, which holds the GObjects, an idle
 * limit, a limit on the whole exchange and a floor on the body's rate.
 */
#include "Platform/Core/Http.h"

#include <algorithm>

#include "Platform/Core/Async.h"
#include "Platform/Core/HttpBackend.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr gsize kChunkSize = 64 * 1024;

// The size test comes first because std::equal reads as many characters of b as a has. Folding is
// ASCII and ignores the locale.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

}  // namespace

std::optional<std::string> findHeader(const std::vector<HttpHeader>& headers,
                                      std::string_view name) {
    for (const auto& h : headers) {
        if (equalsIgnoreCase(h.name, name)) return h.value;
    }
    return std::nullopt;
}

bool isLoopbackHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (equalsIgnoreCase(host, "localhost") || host == "::1") return true;
    GInetAddress* addr = g_inet_address_new_from_string(std::string(host).c_str());
    if (addr == nullptr) return false;
    bool loopback = g_inet_address_get_is_loopback(addr);
    g_object_unref(addr);
    return loopback;
}

Result<void> checkCredentialUrl(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return fail(ErrorCode::InvalidInput, "invalid URL");
    std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    if (equalsIgnoreCase(scheme, "https")) return {};
    if (equalsIgnoreCase(scheme, "http") && isLoopbackHost(host)) return {};
    return fail(ErrorCode::InvalidInput, "credentials are only sent over https");
}

namespace {
// Raised and lowered by Impl's constructor and destructor without a lock, so an Impl must be made
// and dropped on the main thread.
int liveExchanges = 0;
}  // namespace

int HttpClient::exchangesInFlight() { return liveExchanges; }

// State of one exchange, shared by the stream and by reads in progress, so it lives until the last
// of them lets go.
struct HttpStream::Impl {
    // The idle limit runs until the reply starts and again for each read of its body; the total
    // limit runs once, over everything.
    Impl(const Cancellable& cancel, const HttpRequest& request)
        : total(cancel, request.totalTimeout, "the reply did not finish within the time limit"),
          deadline(total.cancellable(), request.timeout, "no reply within the time limit"),
          leastRateBytes(request.leastRateWindow.count() > 0 ? request.leastRateBytes : 0),
          leastRateWindow(request.leastRateWindow) {
        ++liveExchanges;
    }
    ~Impl() { --liveExchanges; }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    gobj::Ptr<GObject> session;
    gobj::Ptr<GObject> message;
    gobj::Ptr<GInputStream> body;
    // Must stay declared before deadline: members are initialised in this order, and deadline is
    // built from total's cancellable.
    Deadline total;
    Deadline deadline;
    std::size_t leastRateBytes;
    std::chrono::milliseconds leastRateWindow;
    std::chrono::steady_clock::time_point windowStart = std::chrono::steady_clock::now();
    std::size_t windowBytes = 0;
    int status = 0;
    std::vector<HttpHeader> headers;
    bool ended = false;

    GCancellable* cancellable() const { return deadline.cancellable().gobj(); }
    Error mapError(GError* error) const {
        return total.explain(deadline.explain(errorFromGError(error)));
    }
    // Counts `size` more bytes of body; false when a whole window passed with fewer bytes than
    // the floor asks.
    bool keepsPace(std::size_t size) {
        if (leastRateBytes == 0) return true;
        windowBytes += size;
        auto now = std::chrono::steady_clock::now();
        // The floor is judged when a chunk arrives after the window's end, and that chunk still
        // counts. With a floor of 1000 bytes in 10 s, 400 bytes at 4 s pass; 700 more at 11 s make
        // 1100 and open a new window, while 300 would make 700 and fail. Silence is left to the
        // idle limit.
        if (now - windowStart < leastRateWindow) return true;
        if (windowBytes < leastRateBytes) return false;
        windowStart = now;
        windowBytes = 0;
        return true;
    }
};

HttpStream::HttpStream(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
int HttpStream::status() const { return impl_->status; }
const std::vector<HttpHeader>& HttpStream::headers() const { return impl_->headers; }
std::optional<std::string> HttpStream::header(std::string_view name) const {
    return findHeader(impl_->headers, name);
}

std::optional<std::uint64_t> HttpStream::statedLength() const {
    const std::optional<std::string> header = this->header("Content-Length");
    // Nineteen digits reach at most 9999999999999999999, which fits 64 unsigned bits, so the sum
    // below cannot overflow. Longer values give nothing, even with leading zeros.
    if (!header || header->empty() || header->size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : *header) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

Task<Result<std::optional<std::string>>> HttpStream::readChunk() {
    // A copy held by the coroutine keeps the state alive across the await, even if the stream
    // object goes away.
    auto impl = impl_;
    if (impl->ended) co_return std::optional<std::string>();
    if (impl->deadline.expired())
        co_return fail(ErrorCode::TimedOut, "no reply within the time limit");
    if (impl->total.expired())
        co_return fail(ErrorCode::TimedOut, "the reply did not finish within the time limit");
    // Each read gets a fresh idle allowance, and stop() below keeps the caller's time between
    // reads out of it.
    impl->deadline.restart();
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_input_stream_read_bytes_async(impl->body.get(), kChunkSize, G_PRIORITY_DEFAULT,
                                        impl->cancellable(), cb, data);
    });
    impl->deadline.stop();
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(impl->body.get(), result.get(), &error);
    if (bytes == nullptr) {
        Error e = impl->mapError(error);
        g_error_free(error);
        co_return std::unexpected(e);
    }
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string chunk(data ? data : "", size);
    g_bytes_unref(bytes);
    // An empty read is the end of the stream. It is tested before the pace, so a reply that has
    // ended is not failed for a sparse last window.
    if (size == 0) {
        impl->ended = true;
        impl->total.stop();
        co_return std::optional<std::string>();
    }
    if (!impl->keepsPace(size)) {
        impl->total.cancellable().cancel();
        co_return fail(ErrorCode::TimedOut, "the reply came too slowly");
    }
    co_return std::optional<std::string>(std::move(chunk));
}

Task<Result<std::string>> HttpStream::readAll(size_t maxBytes) {
    auto impl = impl_;
    auto tooLarge = [&impl, maxBytes] {
        impl->total.cancellable().cancel();
        return fail(ErrorCode::TooLarge,
                    "the reply is more than " + std::to_string(maxBytes) + " bytes");
    };
    // Refuses on the head's word alone, before any body is read here; a reply with no usable
    // length is caught by the running check below.
    if (auto stated = statedLength(); stated && *stated > maxBytes) co_return tooLarge();
    std::string all;
    for (;;) {
        auto chunk = co_await readChunk();
        if (!chunk) co_return std::unexpected(chunk.error());
        if (!*chunk) co_return all;
        // all.size() never passes maxBytes, so the subtraction cannot wrap, whereas adding the
        // sizes could overflow under the default limit. With a limit of 100 and 90 bytes held, a
        // chunk of 10 fits and one of 11 is refused.
        if ((*chunk)->size() > maxBytes - all.size()) co_return tooLarge();
        all += **chunk;
    }
}

HttpClient::HttpClient() = default;

Task<Result<HttpStream>> HttpClient::open(HttpRequest request, Cancellable cancel) {
    // libsoup drops such a header with a critical and sends the request without it, which would
    // turn a pasted key with a line break into an unauthenticated request.
    for (const HttpHeader& h : request.headers) {
        // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
        if (h.name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
            h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            co_return fail(ErrorCode::InvalidInput, "the header " +
                                                        text::makeValidUtf8(h.name).substr(0, 64) +
                                                        " holds a line break or a NUL");
        }
    }
    if (request.carriesCredentials) {
        if (auto ok = checkCredentialUrl(request.url); !ok) co_return std::unexpected(ok.error());
    }
    HttpBackend* backend = http_module::shared().object;
    if (backend == nullptr) co_return fail(ErrorCode::Unavailable, http_module::shared().error);
    // Made once and reused by later requests of this client.
    if (!session_) session_ = gobj::adopt(backend->newSession());
    auto session = session_;
    GUri* uri = backend->parseUri(request.url.c_str());
    if (uri == nullptr) co_return fail(ErrorCode::InvalidInput, "invalid URL");
    std::string scheme = g_uri_get_scheme(uri);
    if (scheme != "http" && scheme != "https") {
        g_uri_unref(uri);
        co_return fail(ErrorCode::InvalidInput, "only http and https URLs are supported");
    }
    auto message = gobj::adopt(backend->newMessage(request.method.c_str(), uri));
    g_uri_unref(uri);

    for (const auto& h : request.headers) {
        backend->appendRequestHeader(message.get(), h.name.c_str(), h.value.c_str());
    }
    if (request.body) {
        // The body moves into the bytes: a chat request carries the whole conversation, and a
        // copy of it on the main thread grew with every turn.
        auto* owned = new std::string(std::move(*request.body));
        request.body.reset();
        // The bytes own the string now: their free function deletes it once the last reference
        // goes, so the buffer outlives this block for as long as a reference is held.
        GBytes* body = g_bytes_new_with_free_func(
            owned->data(), owned->size(),
            [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
        backend->setRequestBody(message.get(), request.contentType.c_str(), body);
        g_bytes_unref(body);
    }
    if (request.carriesCredentials) backend->forbidRedirects(message.get());

    // From here the exchange counts as live; the early returns above leave the count untouched.
    auto impl = std::make_shared<HttpStream::Impl>(cancel, request);
    impl->session = session;
    impl->message = message;
    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        backend->sendAsync(session.get(), message.get(), impl->cancellable(), cb, data);
    });
    impl->deadline.stop();
    // The rate window opens with the head, so the time the server took to answer does not count
    // against the floor.
    impl->windowStart = std::chrono::steady_clock::now();
    GError* error = nullptr;
    GInputStream* body = backend->sendFinish(session.get(), result.get(), &error);
    if (body == nullptr) {
        Error e = impl->mapError(error);
        g_error_free(error);
        co_return std::unexpected(e);
    }
    impl->body = gobj::adopt(body);
    impl->status = backend->status(message.get());
    impl->headers = backend->responseHeaders(message.get());
    co_return HttpStream(std::move(impl));
}

Task<Result<HttpResponse>> HttpClient::send(HttpRequest request, Cancellable cancel) {
    // Read out first, since the request is moved into open().
    const std::size_t maxBodyBytes = request.maxBodyBytes;
    auto stream = co_await open(std::move(request), cancel);
    if (!stream) co_return std::unexpected(stream.error());
    auto body = co_await stream->readAll(maxBodyBytes);
    if (!body) co_return std::unexpected(body.error());
    co_return HttpResponse{stream->status(), stream->headers(), std::move(*body)};
}

}  // namespace qv
