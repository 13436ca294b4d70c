#pragma once

#include "Platform/Core/OnDeviceModel.h"
#include "Providers/LLMProvider.h"

#include <functional>
#include <memory>

namespace qv {

// The backend of the on-device model. The model gets no tools from its runtime: the whole
// conversation and the tools go into one plain-text prompt, and tool calls come back as fenced
// JSON blocks. Streaming is the interface's default over `complete`.
class OnDeviceProvider final : public LLMProvider {
public:
    static constexpr std::string_view kUnavailableName =
        "On-Device AI (an on-device model isn't available on this computer)";

    // The provider a call falls back to when the model is not there or does not answer.
    using Fallback = std::function<Task<std::shared_ptr<LLMProvider>>()>;

    explicit OnDeviceProvider(std::shared_ptr<OnDeviceModel> model, Fallback fallback = {});

    std::string id() const override { return "ondevice"; }
    // A label only: the model name of a call is never used.
    std::string defaultModel() const override { return "System Model"; }
    ModelCapabilities capabilities(std::string_view model) const override;

    // Fails with `LLMError::noKey(kUnavailableName)` when the model is unavailable; a failure
    // of the model itself passes on unchanged.
    Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                             Cancellable cancel) override;
    // With a fallback, a model that is unavailable, or stops being so during the call (its
    // runtime gone or not answering in time), hands the call to the fallback's provider, with
    // that provider's default model in place of this one's label.
    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override;

private:
    std::shared_ptr<OnDeviceModel> model_;
    Fallback fallback_;
};

}  // namespace qv
