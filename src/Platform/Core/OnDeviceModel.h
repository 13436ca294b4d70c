#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/ListenerOwnership.h"
#include "Platform/Core/LoopbackAddress.h"
#include "Platform/Core/Task.h"

namespace qv {

// The system's on-device language model. Linux has none of its own: a local model runtime that
// speaks the chat-completions protocol on a loopback address can stand in for it.
enum class OnDeviceAvailability {
    Available,
    NotEnabled,    // a runtime is configured but cannot be used
    NotSupported,  // no on-device model on this system
};

// What the On-Device tab tells about the model beyond its availability.
struct OnDeviceStatus {
    OnDeviceAvailability availability = OnDeviceAvailability::NotSupported;
    // Where the model answers: a found runtime's "127.0.0.1:11434", or the configured URL.
    std::string address;
    // The found runtime's first listed model; empty for a configured server.
    std::string model;
    // A search for a local runtime is running.
    bool looking = false;
    // A search has ended without a runtime; `tried` are the addresses it tried.
    bool noneAnswered = false;
    std::vector<std::string> tried;
    // The addresses a search tries, for telling what is being looked at.
    std::vector<std::string> candidates;
    // The configured server's port belongs to another user of this computer: nothing is sent.
    bool notOwned = false;

    bool operator==(const OnDeviceStatus&) const = default;
};

class OnDeviceModel {
public:
    virtual ~OnDeviceModel() = default;

    // Cheap and synchronous: views ask it on every redraw.
    virtual OnDeviceAvailability availability() const = 0;
    bool isAvailable() const { return availability() == OnDeviceAvailability::Available; }
    virtual OnDeviceStatus status() const { return {.availability = availability()}; }

    // Starts looking for the model again without waiting; nothing when it is not looked for or a
    // search is running. signalChanged() tells when the status changes.
    virtual void lookInBackground() {}
    // Looks for the model now, unless it is already there; ends when the search does.
    virtual Task<void> lookNow();
    sigc::signal<void()>& signalChanged() { return changed_; }

    // One reply to `prompt` from a fresh session with these instructions. Failures are the
    // platform's (Unavailable when there is no model).
    virtual Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                              Cancellable cancel) = 0;

    // From QV_ONDEVICE_URL, read once: a chat-completions base URL on a loopback host makes the
    // model available, while its port is this user's (checked as for a runtime a search finds);
    // an unusable value leaves it not enabled; none leaves it unsupported.
    // Without it, a local runtime is looked for at the addresses in QV_ONDEVICE_CANDIDATES
    // (comma-separated, loopback only) or, unset, at the runtimes' usual ports.
    static std::shared_ptr<OnDeviceModel> system(std::shared_ptr<HttpClient> http);

protected:
    sigc::signal<void()> changed_;
};

// What a local runtime's replies are held to.
struct LocalRuntimeChecks {
    // The reply head's limit.
    std::chrono::milliseconds firstByte{2'000};
    // Who listens at the server's address; runs on a worker thread. Unset, nobody is asked (a
    // runtime a search found has had its port checked already).
    std::function<ListenerOwner(const LoopbackAddress&)> owner;
    // The addresses a host name stands for, in the order a connection would try them; unset,
    // the system's resolver. Runs on a worker thread.
    std::function<std::vector<std::string>(const std::string& host)> resolve;
};

// A chat-completions server on this machine, reached at `baseURL` + "/chat/completions". An
// empty `model` leaves the choice to the server. The reply is streamed, so its head comes at once
// from a runtime that is working: one whose head does not come within `firstByte` fails with
// Unavailable, as a runtime that is not there does, and the caller falls back.
class LocalRuntimeModel final : public OnDeviceModel,
                                public std::enable_shared_from_this<LocalRuntimeModel> {
public:
    using Checks = LocalRuntimeChecks;
    // The most a reply may hold; a longer one is an error.
    static constexpr std::size_t kMaxReplyBytes = 16 * 1024 * 1024;

    LocalRuntimeModel(std::string baseURL, std::shared_ptr<HttpClient> http, std::string model = {},
                      Checks checks = {});

    OnDeviceAvailability availability() const override;
    OnDeviceStatus status() const override;
    // Checks who listens at the server's address, when it is to be checked.
    void lookInBackground() override;
    Task<void> lookNow() override;
    // Unavailable, with nothing sent, when the server's port belongs to another user.
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable cancel) override;

private:
    // Where a request goes: the base URL with its host resolved once to the literal address that
    // was checked. An empty `url` sends nothing (`notOwned`: another user's server is there).
    struct Peer {
        std::string url;
        bool notOwned = false;
    };
    // The server's address as a check on a worker thread finds it now.
    Task<Peer> checkedPeer();

    std::string baseURL_;
    std::string model_;
    bool usable_ = false;
    Checks checks_;
    bool notOwned_ = false;
    std::shared_ptr<HttpClient> http_;
};

// A system without an on-device model, or with one that is switched off.
class UnavailableOnDeviceModel final : public OnDeviceModel {
public:
    explicit UnavailableOnDeviceModel(OnDeviceAvailability reason) : reason_(reason) {}

    OnDeviceAvailability availability() const override { return reason_; }
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable cancel) override;

private:
    OnDeviceAvailability reason_;
};

}  // namespace qv
