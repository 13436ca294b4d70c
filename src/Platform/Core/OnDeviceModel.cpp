#include "Platform/Core/OnDeviceModel.h"

#include <glib.h>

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

// The literal loopback address and port of a server URL, for asking who listens there.
std::optional<LoopbackAddress> loopbackAddressOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return std::nullopt;
    const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    int port = g_uri_get_port(uri);
    g_uri_unref(uri);
    if (port < 0) port = scheme == "https" ? 443 : 80;
    std::string hostText = host;
    if (hostText == "localhost") hostText = "127.0.0.1";
    const bool v6 = hostText.find(':') != std::string::npos;
    return LoopbackAddress::parse((v6 ? "[" + hostText + "]" : hostText) + ":" +
                                  std::to_string(port));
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
      address_(loopbackAddressOf(baseURL_)),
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

Task<bool> LocalRuntimeModel::owned() {
    if (!checks_.owner) co_return true;
    // A host name that is not a literal address cannot be checked: nothing is sent to it.
    if (!address_) co_return false;
    const std::function<ListenerOwner(const LoopbackAddress&)> ownerOf = checks_.owner;
    const LoopbackAddress address = *address_;
    Task<ListenerOwner> checking = runInThread([ownerOf, address] { return ownerOf(address); });
    const ListenerOwner owner = co_await checking;
    // Nobody listening is no one else's server; the request then fails to connect.
    co_return owner != ListenerOwner::AnotherUser;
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
    Task<bool> checking = owned();
    const bool isOwned = co_await checking;
    if (isOwned == !notOwned_) co_return;
    notOwned_ = !isOwned;
    changed_.emit();
}

Task<Result<std::string>> LocalRuntimeModel::respond(std::string instructions, std::string prompt,
                                                     Cancellable cancel) {
    if (!usable_) co_return fail(ErrorCode::Unavailable, "the on-device model is not enabled");
    Task<bool> checking = owned();
    const bool isOwned = co_await checking;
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
    request.url = baseURL_ + "/chat/completions";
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
