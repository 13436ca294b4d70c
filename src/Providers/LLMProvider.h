#pragma once

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"
#include "Providers/LLMContext.h"
#include "Providers/LLMFailure.h"
#include "Providers/LLMMessage.h"
#include "Providers/LLMResponse.h"
#include "Providers/LLMStreamCallbacks.h"
#include "Providers/ModelCapabilities.h"
#include "Providers/ToolSpec.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

using LLMResult = Result<LLMResponse, LLMFailure>;

// One model backend. Calls keep no state between them and may overlap. The caller keeps the
// provider alive (it is shared) until each call's task has finished.
class LLMProvider {
public:
    virtual ~LLMProvider() = default;

    // The registry id; the engine prices token usage by it.
    virtual std::string id() const = 0;
    virtual std::string defaultModel() const = 0;
    virtual ModelCapabilities capabilities(std::string_view model) const = 0;

    // One reply without streaming.
    virtual Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools,
                                     std::string model, Cancellable cancel) = 0;

    // One streamed reply. Callbacks run on the main context from the reading loop, in the order
    // the data arrives; after a failure nothing further is called. This default serves backends
    // that only complete: it reports `Connected`, awaits `complete`, then hands over the whole
    // reasoning and text at once.
    virtual Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools,
                                   std::string model, LLMStreamCallbacks callbacks,
                                   Cancellable cancel);

protected:
    // Hands a whole reply to the callbacks at once: its reasoning, then its text.
    static void handOver(const LLMResponse& reply, const LLMStreamCallbacks& callbacks);
};

// A backend whose plain call is the streamed one with no callbacks.
class StreamedProvider : public LLMProvider {
public:
    Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                             Cancellable cancel) final;
    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override = 0;
};

}  // namespace qv
