/*
 * Supplies the two adapters between plain and streamed calls. The base stream() is built on
 * complete(), and StreamedProvider::complete() is built on stream(), so a backend must implement
 * at least one of them itself or the two would call each other without end.
 */
#include "Providers/LLMProvider.h"

namespace qv {

Task<LLMResult> LLMProvider::stream(LLMContext messages, std::vector<ToolSpec> tools,
                                    std::string model, LLMStreamCallbacks callbacks,
                                    Cancellable cancel) {
    callbacks.activity(LLMStreamActivity::Connected);
    LLMResult result =
        co_await complete(std::move(messages), std::move(tools), std::move(model), cancel);
    // A failed call reaches the caller through the result alone; no text or reasoning callback
    // runs.
    if (result) handOver(*result, callbacks);
    co_return result;
}

Task<LLMResult> StreamedProvider::complete(LLMContext messages, std::vector<ToolSpec> tools,
                                           std::string model, Cancellable cancel) {
    // A named task: g++ 12 can destroy an aggregate temporary inside a co_await twice.
    LLMStreamCallbacks none;
    // Unset callbacks are skipped, so the stream runs silently and just its final result is used.
    Task<LLMResult> task =
        stream(std::move(messages), std::move(tools), std::move(model), std::move(none), cancel);
    co_return co_await std::move(task);
}

void LLMProvider::handOver(const LLMResponse& reply, const LLMStreamCallbacks& callbacks) {
    // Empty reasoning reports no activity, as if the model had sent none.
    if (reply.reasoning && !reply.reasoning->empty()) {
        callbacks.activity(LLMStreamActivity::Reasoning);
        callbacks.reasoning(*reply.reasoning);
    }
    if (reply.content && !reply.content->empty()) callbacks.text(*reply.content);
}

}  // namespace qv
