#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/ListenerOwnership.h"
#include "Platform/Core/LoopbackAddress.h"
#include "Platform/Core/OnDeviceModel.h"

namespace qv {

// The model of a local model runtime (Ollama, a llama.cpp server, LM Studio) found on this
// machine: the first candidate address that answers GET /v1/models with at least one model,
// whose listening socket belongs to this user. Its first listed model serves every prompt.
// Searches run on the main loop without blocking it; the socket tables are read on a worker.
class DiscoveredOnDeviceModel final : public OnDeviceModel,
                                      public std::enable_shared_from_this<DiscoveredOnDeviceModel> {
public:
    struct Options {
        // Tried in order; only loopback addresses can be given.
        std::vector<LoopbackAddress> candidates = defaultCandidates();
        // For each address's answer, and again for the whole of it.
        std::chrono::milliseconds probeLimit{2'000};
        // Runs on a worker thread.
        std::function<ListenerOwner(const LoopbackAddress&)> owner = &listener_ownership::ownerNow;
    };

    static std::vector<LoopbackAddress> defaultCandidates();

    DiscoveredOnDeviceModel(std::shared_ptr<HttpClient> http, Options options);

    OnDeviceAvailability availability() const override;
    OnDeviceStatus status() const override;
    void lookInBackground() override;
    Task<void> lookNow() override;
    // Unavailable without a runtime, or when its port no longer belongs to this user; then the
    // runtime counts as gone until a search finds one again, as after a failed connection.
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable cancel) override;

private:
    struct Found {
        LoopbackAddress address;
        std::string model;
    };

    static Task<void> search(std::shared_ptr<DiscoveredOnDeviceModel> self);
    // The runtime's first listed model, or nothing when it does not answer in time.
    static Task<std::optional<std::string>> firstModel(std::shared_ptr<HttpClient> http,
                                                       LoopbackAddress address,
                                                       std::chrono::milliseconds limit);
    void forget();

    std::shared_ptr<HttpClient> http_;
    Options options_;
    std::optional<Found> found_;
    int looking_ = 0;
    // Only the newest search publishes what it found.
    unsigned searches_ = 0;
    bool noneAnswered_ = false;
    std::vector<std::string> tried_;
};

}  // namespace qv
