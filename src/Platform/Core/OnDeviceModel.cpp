#include "Platform/Core/OnDeviceModel.h"

#include <glib.h>

#include "Platform/Core/DiscoveredOnDeviceModel.h"
#include "Platform/Core/Json.h"

namespace qv {

namespace {

// Local runtimes can be slow on modest hardware.
constexpr std::chrono::milliseconds kReplyTimeout{240'000};

bool isLoopbackHttpUrl(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    // The prompt carries the user's code and conversation: it must not leave this machine.
    return (scheme == "http" || scheme == "https") && isLoopbackHost(host);
}

}  // namespace

Task<void> OnDeviceModel::lookNow() { co_return; }

std::shared_ptr<OnDeviceModel> OnDeviceModel::system(std::shared_ptr<HttpClient> http) {
    const char* url = g_getenv("QV_ONDEVICE_URL");
    if (url != nullptr && *url != '\0')
        return std::make_shared<LocalRuntimeModel>(url, std::move(http));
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
    return std::make_shared<DiscoveredOnDeviceModel>(std::move(http), std::move(options));
}

LocalRuntimeModel::LocalRuntimeModel(std::string baseURL, std::shared_ptr<HttpClient> http,
                                     std::string model)
    : baseURL_(std::move(baseURL)),
      model_(std::move(model)),
      usable_(isLoopbackHttpUrl(baseURL_)),
      http_(std::move(http)) {}

OnDeviceAvailability LocalRuntimeModel::availability() const {
    return usable_ ? OnDeviceAvailability::Available : OnDeviceAvailability::NotEnabled;
}

OnDeviceStatus LocalRuntimeModel::status() const {
    return {.availability = availability(), .address = baseURL_, .model = model_};
}

Task<Result<std::string>> LocalRuntimeModel::respond(std::string instructions, std::string prompt,
                                                     Cancellable cancel) {
    if (!usable_) co_return fail(ErrorCode::Unavailable, "the on-device model is not enabled");
    Json body = Json::object();
    body["messages"] = Json::array({Json{{"role", "system"}, {"content", instructions}},
                                    Json{{"role", "user"}, {"content", prompt}}});
    if (!model_.empty()) body["model"] = model_;
    body["stream"] = false;
    HttpRequest request;
    request.method = "POST";
    request.url = baseURL_ + "/chat/completions";
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.body = dumpJson(body);
    request.timeout = kReplyTimeout;
    // No redirects: the prompt must not be sent on to another host.
    request.carriesCredentials = true;
    auto response = co_await http_->send(std::move(request), cancel);
    if (!response) co_return std::unexpected(response.error());
    if (!response->ok()) {
        co_return fail(ErrorCode::Http, "the local model runtime answered an error",
                       response->status);
    }
    std::optional<Json> reply = parseJson(response->body);
    const Json* content = nullptr;
    if (reply && reply->is_object()) {
        auto choices = reply->find("choices");
        if (choices != reply->end() && choices->is_array() && !choices->empty() &&
            choices->front().is_object()) {
            auto message = choices->front().find("message");
            if (message != choices->front().end() && message->is_object()) {
                auto text = message->find("content");
                if (text != message->end() && text->is_string()) content = &*text;
            }
        }
    }
    if (content == nullptr)
        co_return fail(ErrorCode::InvalidData, "the local model's reply has no text");
    co_return content->get<std::string>();
}

Task<Result<std::string>> UnavailableOnDeviceModel::respond(std::string, std::string, Cancellable) {
    co_return fail(ErrorCode::Unavailable, "no on-device model on this system");
}

}  // namespace qv
