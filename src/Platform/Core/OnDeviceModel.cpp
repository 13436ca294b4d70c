#include "Platform/Core/OnDeviceModel.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <glib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string_view>

#include "Platform/Core/Async.h"
#include "Platform/Core/DiscoveredOnDeviceModel.h"
#include "Platform/Core/Json.h"

namespace qv {

namespace {

// Local runtimes can be slow on modest hardware.
constexpr std::chrono::milliseconds kReplyTimeout{240'000};
// As a hosted model's stream: a keep-alive comment every 15 s passes, a byte every 30 s does not.
constexpr std::size_t kLeastBytesPerWindow = 64;

bool isLoopbackHttpUrl(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    // The prompt carries the user's code and conversation: it must not leave this machine.
    return (scheme == "http" || scheme == "https") && isLoopbackHost(host);
}

struct ServerUrl {
    std::string scheme;
    std::string host;
    int port = 0;
};

std::optional<ServerUrl> serverUrlOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    ServerUrl out;
    out.scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    out.host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    out.port = g_uri_get_port(uri);
    g_uri_unref(uri);
    if (out.port < 0) out.port = out.scheme == "https" ? 443 : 80;
    return out;
}

// The URL with its host replaced by the literal address, so the request goes to that address
// and no other: a name is never resolved a second time.
std::string withAddress(const std::string& url, const LoopbackAddress& address) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return url;
    GUri* pinned = g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri), g_uri_get_userinfo(uri),
                               address.host.c_str(), address.port, g_uri_get_path(uri),
                               g_uri_get_query(uri), g_uri_get_fragment(uri));
    char* text = g_uri_to_string(pinned);
    std::string out = text;
    g_free(text);
    g_uri_unref(pinned);
    g_uri_unref(uri);
    return out;
}

// The addresses a host name stands for, in the order the system gives them (the order a
// connection tries them in).
std::vector<std::string> systemResolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> out;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
    for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            at->ai_family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(at->ai_addr)->sin6_addr)
                : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr);
        if ((at->ai_family == AF_INET || at->ai_family == AF_INET6) &&
            ::inet_ntop(at->ai_family, raw, text, sizeof text) != nullptr) {
            out.emplace_back(text);
        }
    }
    ::freeaddrinfo(found);
    return out;
}

// The one loopback address a server URL stands for: a literal is itself; a name (localhost) is
// resolved once and its first address taken, which must be a loopback one.
std::optional<LoopbackAddress> resolveOnce(
    const ServerUrl& url,
    const std::function<std::vector<std::string>(const std::string&)>& resolve) {
    auto literal = [&](const std::string& host) {
        const bool v6 = host.find(':') != std::string::npos;
        return LoopbackAddress::parse((v6 ? "[" + host + "]" : host) + ":" +
                                      std::to_string(url.port));
    };
    GInetAddress* address = g_inet_address_new_from_string(url.host.c_str());
    if (address != nullptr) {
        g_object_unref(address);
        return literal(url.host);
    }
    const std::vector<std::string> addresses =
        resolve ? resolve(url.host) : systemResolve(url.host);
    if (addresses.empty()) return std::nullopt;
    return literal(addresses.front());
}

// The text of a chat reply: the content of every streamed delta, or a whole reply's message
// from a server that does not stream.
std::optional<std::string> replyText(const std::string& body) {
    if (std::optional<Json> whole = parseJson(body)) {
        const Json* text = nullptr;
        if (whole->is_object()) {
            auto choices = whole->find("choices");
            if (choices != whole->end() && choices->is_array() && !choices->empty() &&
                choices->front().is_object()) {
                auto message = choices->front().find("message");
                if (message != choices->front().end() && message->is_object()) {
                    auto content = message->find("content");
                    if (content != message->end() && content->is_string()) text = &*content;
                }
            }
        }
        if (text == nullptr) return std::nullopt;
        return text->get<std::string>();
    }
    std::string out;
    bool any = false;
    std::size_t at = 0;
    while (at < body.size()) {
        std::size_t end = body.find_first_of("\r\n", at);
        if (end == std::string::npos) end = body.size();
        std::string_view line(body.data() + at, end - at);
        at = end + 1;
        if (!line.starts_with("data:")) continue;
        line.remove_prefix(5);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line == "[DONE]") break;
        std::optional<Json> chunk = parseJson(line);
        if (!chunk || !chunk->is_object()) continue;
        auto choices = chunk->find("choices");
        if (choices == chunk->end() || !choices->is_array() || choices->empty() ||
            !choices->front().is_object()) {
            continue;
        }
        auto delta = choices->front().find("delta");
        if (delta == choices->front().end() || !delta->is_object()) continue;
        any = true;
        auto content = delta->find("content");
        if (content != delta->end() && content->is_string()) out += content->get<std::string>();
    }
    if (!any) return std::nullopt;
    return out;
}

}  // namespace

Task<void> OnDeviceModel::lookNow() { co_return; }

std::shared_ptr<OnDeviceModel> OnDeviceModel::system(std::shared_ptr<HttpClient> http) {
    const char* url = g_getenv("QV_ONDEVICE_URL");
    DiscoveredOnDeviceModel::Options options;
    if (const char* candidates = g_getenv("QV_ONDEVICE_CANDIDATES")) {
        options.candidates = LoopbackAddress::parseList(candidates);
    }
    // For test rigs: a machine under load can take longer than the usual limit to answer a
    // probe of a runtime that is there. Anything but a positive number keeps the default.
    if (const char* limit = g_getenv("QV_ONDEVICE_PROBE_MS")) {
        const gint64 milliseconds = g_ascii_strtoll(limit, nullptr, 10);
        if (milliseconds > 0) options.probeLimit = std::chrono::milliseconds(milliseconds);
    }
    if (url != nullptr && *url != '\0') {
        // Named by the user, and still only sent to while its port is the user's own.
        LocalRuntimeModel::Checks checks{.firstByte = options.probeLimit,
                                         .owner = &listener_ownership::ownerNow};
        auto model = std::make_shared<LocalRuntimeModel>(url, std::move(http), std::string(),
                                                         std::move(checks));
        model->lookInBackground();
        return model;
    }
    return std::make_shared<DiscoveredOnDeviceModel>(std::move(http), std::move(options));
}

LocalRuntimeModel::LocalRuntimeModel(std::string baseURL, std::shared_ptr<HttpClient> http,
                                     std::string model, Checks checks)
    : baseURL_(std::move(baseURL)),
      model_(std::move(model)),
      usable_(isLoopbackHttpUrl(baseURL_)),
      checks_(std::move(checks)),
      http_(std::move(http)) {}

OnDeviceAvailability LocalRuntimeModel::availability() const {
    return usable_ && !notOwned_ ? OnDeviceAvailability::Available
                                 : OnDeviceAvailability::NotEnabled;
}

OnDeviceStatus LocalRuntimeModel::status() const {
    return {.availability = availability(),
            .address = baseURL_,
            .model = model_,
            .notOwned = notOwned_};
}

Task<LocalRuntimeModel::Peer> LocalRuntimeModel::checkedPeer() {
    if (!checks_.owner) co_return Peer{.url = baseURL_};
    const std::optional<ServerUrl> url = serverUrlOf(baseURL_);
    if (!url) co_return Peer{};
    Checks checks = checks_;
    const std::string base = baseURL_;
    // The name is resolved once, and the address checked is the one connected to: a name that
    // leads the request to ::1 while 127.0.0.1 was checked would hand another user's server the
    // prompt.
    Task<Peer> checking = runInThread([checks, url = *url, base] {
        std::optional<LoopbackAddress> address = resolveOnce(url, checks.resolve);
        // A host that is no loopback address cannot be checked: nothing is sent to it.
        if (!address) return Peer{};
        // Nobody listening is no one else's server; the request then fails to connect.
        if (checks.owner(*address) == ListenerOwner::AnotherUser) return Peer{.notOwned = true};
        return Peer{.url = withAddress(base, *address)};
    });
    co_return co_await checking;
}

void LocalRuntimeModel::lookInBackground() {
    // Kept alive until the check has ended; a model not held by a shared pointer is not checked
    // here, only before each reply.
    std::shared_ptr<LocalRuntimeModel> self = weak_from_this().lock();
    if (!self) return;
    detach([](std::shared_ptr<LocalRuntimeModel> model) -> Task<void> {
        Task<void> looking = model->lookNow();
        co_await looking;
    }(std::move(self)));
}

Task<void> LocalRuntimeModel::lookNow() {
    if (!usable_ || !checks_.owner) co_return;
    Task<Peer> checking = checkedPeer();
    const bool isOwned = !(co_await checking).url.empty();
    if (isOwned == !notOwned_) co_return;
    notOwned_ = !isOwned;
    changed_.emit();
}

Task<Result<std::string>> LocalRuntimeModel::respond(std::string instructions, std::string prompt,
                                                     Cancellable cancel) {
    if (!usable_) co_return fail(ErrorCode::Unavailable, "the on-device model is not enabled");
    Task<Peer> checking = checkedPeer();
    const Peer peer = co_await checking;
    const bool isOwned = !peer.url.empty();
    if (isOwned == notOwned_) {
        notOwned_ = !isOwned;
        changed_.emit();
    }
    // Another user's server would receive the user's code and conversation.
    if (!isOwned) {
        co_return fail(ErrorCode::Unavailable,
                       "the local model server's port belongs to another user");
    }
    Json body = Json::object();
    body["messages"] = Json::array({Json{{"role", "system"}, {"content", instructions}},
                                    Json{{"role", "user"}, {"content", prompt}}});
    if (!model_.empty()) body["model"] = model_;
    body["stream"] = true;
    HttpRequest request;
    request.method = "POST";
    request.url = peer.url + "/chat/completions";
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "text/event-stream, application/json"}};
    request.body = dumpJson(body);
    request.timeout = kReplyTimeout;
    // A reply that trickles in is cut, as a hosted model's is.
    request.leastRateBytes = kLeastBytesPerWindow;
    request.leastRateWindow = kReplyTimeout;
    // No redirects: the prompt must not be sent on to another host.
    request.carriesCredentials = true;
    // A streamed reply's head comes as soon as the runtime takes the request; a runtime that
    // lists models but holds the chat is treated as one that is not there.
    Deadline head(cancel, checks_.firstByte);
    Task<Result<HttpStream>> opening = http_->open(std::move(request), head.cancellable());
    Result<HttpStream> opened = co_await opening;
    head.stop();
    if (!opened && head.expired() && !cancel.isCancelled()) {
        co_return fail(ErrorCode::Unavailable, "the local model runtime did not answer in time");
    }
    if (!opened) co_return std::unexpected(opened.error());
    if (opened->status() < 200 || opened->status() > 299) {
        co_return fail(ErrorCode::Http, "the local model runtime answered an error",
                       opened->status());
    }
    // Some runtimes send the head at once and then hold the answer: the first of the body has
    // the same short limit, so that such a runtime falls back as well instead of holding the turn.
    head.restart();
    Task<Result<std::optional<std::string>>> firstReading = opened->readChunk();
    Result<std::optional<std::string>> first = co_await firstReading;
    head.stop();
    if (!first && head.expired() && !cancel.isCancelled()) {
        co_return fail(ErrorCode::Unavailable, "the local model runtime did not answer in time");
    }
    if (!first) co_return std::unexpected(first.error());
    std::string whole = first->value_or(std::string());
    if (*first) {
        Task<Result<std::string>> reading = opened->readAll(kMaxReplyBytes - whole.size());
        Result<std::string> rest = co_await reading;
        if (!rest) co_return std::unexpected(rest.error());
        whole += *rest;
    }
    std::optional<std::string> content = replyText(whole);
    if (!content) co_return fail(ErrorCode::InvalidData, "the local model's reply has no text");
    co_return std::move(*content);
}

Task<Result<std::string>> UnavailableOnDeviceModel::respond(std::string, std::string, Cancellable) {
    co_return fail(ErrorCode::Unavailable, "no on-device model on this system");
}

}  // namespace qv
