#pragma once

#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Http.h"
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
    // model available; an unusable value leaves it not enabled; none leaves it unsupported.
    // Without it, a local runtime is looked for at the addresses in QV_ONDEVICE_CANDIDATES
    // (comma-separated, loopback only) or, unset, at the runtimes' usual ports.
    static std::shared_ptr<OnDeviceModel> system(std::shared_ptr<HttpClient> http);

protected:
    sigc::signal<void()> changed_;
};

// A chat-completions server on this machine, reached at `baseURL` + "/chat/completions". An
// empty `model` leaves the choice to the server.
class LocalRuntimeModel final : public OnDeviceModel {
public:
    LocalRuntimeModel(std::string baseURL, std::shared_ptr<HttpClient> http,
                      std::string model = {});

    OnDeviceAvailability availability() const override;
    OnDeviceStatus status() const override;
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable cancel) override;

private:
    std::string baseURL_;
    std::string model_;
    bool usable_ = false;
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
