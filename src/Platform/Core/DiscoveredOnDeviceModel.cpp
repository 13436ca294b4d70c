#include "Platform/Core/DiscoveredOnDeviceModel.h"

#include "Platform/Core/Async.h"
#include "Platform/Core/Json.h"

namespace qv {

namespace {

// A model list is a few kilobytes; a peer that sends more is not a model runtime.
constexpr size_t kMaxModelList = 256 * 1024;

std::optional<std::string> firstListedModel(const std::string& body) {
    std::optional<Json> list = parseJson(body);
    if (!list || !list->is_object()) return std::nullopt;
    auto data = list->find("data");
    if (data == list->end() || !data->is_array() || data->empty() || !data->front().is_object())
        return std::nullopt;
    auto id = data->front().find("id");
    if (id == data->front().end() || !id->is_string() || id->get<std::string>().empty())
        return std::nullopt;
    return id->get<std::string>();
}

}  // namespace

std::vector<LoopbackAddress> DiscoveredOnDeviceModel::defaultCandidates() {
    // Ollama, a llama.cpp server and LM Studio, each on its own usual port.
    return {{"127.0.0.1", 11434}, {"127.0.0.1", 8080}, {"127.0.0.1", 1234}};
}

DiscoveredOnDeviceModel::DiscoveredOnDeviceModel(std::shared_ptr<HttpClient> http, Options options)
    : http_(std::move(http)), options_(std::move(options)) {}

OnDeviceAvailability DiscoveredOnDeviceModel::availability() const {
    return found_ ? OnDeviceAvailability::Available : OnDeviceAvailability::NotSupported;
}

OnDeviceStatus DiscoveredOnDeviceModel::status() const {
    OnDeviceStatus status{.availability = availability(), .looking = looking_ > 0};
    if (found_) {
        status.address = found_->address.text();
        status.model = found_->model;
    }
    status.noneAnswered = !found_ && noneAnswered_;
    status.tried = tried_;
    for (const LoopbackAddress& address : options_.candidates) {
        status.candidates.push_back(address.text());
    }
    return status;
}

void DiscoveredOnDeviceModel::lookInBackground() {
    if (looking_ > 0) return;
    detach(search(shared_from_this()));
}

Task<void> DiscoveredOnDeviceModel::lookNow() {
    std::shared_ptr<DiscoveredOnDeviceModel> self = shared_from_this();
    if (found_) co_return;
    Task<void> searching = search(self);
    co_await searching;
}

Task<void> DiscoveredOnDeviceModel::search(std::shared_ptr<DiscoveredOnDeviceModel> self) {
    const unsigned generation = ++self->searches_;
    ++self->looking_;
    self->changed_.emit();
    const std::vector<LoopbackAddress> candidates = self->options_.candidates;
    const std::function<ListenerOwner(const LoopbackAddress&)> ownerOf = self->options_.owner;
    std::optional<Found> found;
    std::vector<std::string> tried;
    for (const LoopbackAddress& address : candidates) {
        tried.push_back(address.text());
        Task<ListenerOwner> checking = runInThread([ownerOf, address] { return ownerOf(address); });
        const ListenerOwner owner = co_await checking;
        // Another user's server on this port would receive every prompt: it is not asked at all.
        if (owner != ListenerOwner::ThisUser) continue;
        Task<std::optional<std::string>> asking =
            firstModel(self->http_, address, self->options_.probeLimit);
        std::optional<std::string> model = co_await asking;
        if (model) {
            found = Found{address, *model};
            break;
        }
    }
    --self->looking_;
    if (generation == self->searches_) {
        self->noneAnswered_ = !found;
        self->tried_ = found ? std::vector<std::string>{} : std::move(tried);
        self->found_ = std::move(found);
    }
    self->changed_.emit();
}

Task<std::optional<std::string>> DiscoveredOnDeviceModel::firstModel(
    std::shared_ptr<HttpClient> http, LoopbackAddress address, std::chrono::milliseconds limit) {
    // The whole exchange is bounded, not only each wait: a peer that trickles bytes ends too.
    Deadline deadline(Cancellable(), limit);
    HttpRequest request;
    request.url = address.url() + "/v1/models";
    request.headers = {{"Accept", "application/json"}};
    request.timeout = limit;
    // A runtime that redirects elsewhere is not one to send prompts to.
    request.carriesCredentials = true;
    Task<Result<HttpStream>> opening = http->open(std::move(request), deadline.cancellable());
    Result<HttpStream> stream = co_await opening;
    if (!stream || stream->status() < 200 || stream->status() >= 300) co_return std::nullopt;
    Task<Result<std::string>> reading = stream->readAll(kMaxModelList);
    Result<std::string> body = co_await reading;
    deadline.stop();
    if (!body) co_return std::nullopt;
    co_return firstListedModel(*body);
}

Task<Result<std::string>> DiscoveredOnDeviceModel::respond(std::string instructions,
                                                           std::string prompt, Cancellable cancel) {
    std::shared_ptr<DiscoveredOnDeviceModel> self = shared_from_this();
    if (!found_) co_return fail(ErrorCode::Unavailable, "no local model runtime was found");
    const Found found = *found_;
    const std::function<ListenerOwner(const LoopbackAddress&)> ownerOf = options_.owner;
    const LoopbackAddress address = found.address;
    Task<ListenerOwner> checking = runInThread([ownerOf, address] { return ownerOf(address); });
    const ListenerOwner owner = co_await checking;
    // The runtime may have gone and another user's server taken its port since it was found.
    if (owner != ListenerOwner::ThisUser) {
        if (self->found_ && self->found_->address == address) self->forget();
        co_return fail(ErrorCode::Unavailable, "the local model runtime is no longer there");
    }
    // Its port was checked above; the chat's reply head has the probe's limit.
    LocalRuntimeModel runtime(address.url() + "/v1", self->http_, found.model,
                              {.firstByte = self->options_.probeLimit});
    Task<Result<std::string>> asking =
        runtime.respond(std::move(instructions), std::move(prompt), std::move(cancel));
    Result<std::string> reply = co_await asking;
    const bool stillFound = self->found_ && self->found_->address == address;
    if (!reply && reply.error().code == ErrorCode::Network && stillFound) self->forget();
    if (!reply && reply.error().code == ErrorCode::Unavailable && stillFound) {
        // Listed models but did not take the chat: as if no runtime had answered there.
        self->found_.reset();
        self->noneAnswered_ = true;
        self->tried_ = {address.text()};
        self->changed_.emit();
    }
    co_return reply;
}

void DiscoveredOnDeviceModel::forget() {
    found_.reset();
    noneAnswered_ = false;
    tried_.clear();
    changed_.emit();
}

}  // namespace qv
