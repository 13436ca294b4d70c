#pragma once

#include <memory>
#include <string>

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

class OnDeviceModel {
public:
    virtual ~OnDeviceModel() = default;

    // Cheap and synchronous: views ask it on every redraw.
    virtual OnDeviceAvailability availability() const = 0;
    bool isAvailable() const { return availability() == OnDeviceAvailability::Available; }

    // One reply to `prompt` from a fresh session with these instructions. Failures are the
    // platform's (Unavailable when there is no model).
    virtual Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                              Cancellable cancel) = 0;

    // From QV_ONDEVICE_URL, read once: a chat-completions base URL on a loopback host makes the
    // model available; an unusable value leaves it not enabled; none leaves it unsupported.
    static std::shared_ptr<OnDeviceModel> system(std::shared_ptr<HttpClient> http);
};

// A chat-completions server on this machine, reached at `baseURL` + "/chat/completions".
class LocalRuntimeModel final : public OnDeviceModel {
public:
    LocalRuntimeModel(std::string baseURL, std::shared_ptr<HttpClient> http);

    OnDeviceAvailability availability() const override;
    Task<Result<std::string>> respond(std::string instructions, std::string prompt,
                                      Cancellable cancel) override;

private:
    std::string baseURL_;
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
