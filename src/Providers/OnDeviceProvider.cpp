/*
 * Answers a chat call with the local model: the conversation goes out as one text prompt, and tool
 * calls are read back out of the reply text. `stream` reaches `complete` through the base class's
 * streaming, and turns to the provider made by `fallback_` when the model is unavailable.
 * `complete` itself never switches provider; it reports the failure to its caller.
 */
#include "Providers/OnDeviceProvider.h"

#include "Platform/Core/Async.h"
#include "Providers/OnDevicePrompt.h"

namespace qv {

OnDeviceProvider::OnDeviceProvider(std::shared_ptr<OnDeviceModel> model, Fallback fallback)
    : model_(std::move(model)), fallback_(std::move(fallback)) {}

ModelCapabilities OnDeviceProvider::capabilities(std::string_view) const {
    return ModelCapabilities{false, true, false};
}

Task<LLMResult> OnDeviceProvider::complete(LLMContext messages, std::vector<ToolSpec> tools,
                                           std::string, Cancellable cancel) {
    // The coroutine holds its own reference, so the model outlives the awaits below whatever
    // happens to `model_`.
    auto model = model_;
    if (!model || !model->isAvailable()) {
        co_return std::unexpected(LLMFailure(LLMError::noKey(std::string(kUnavailableName))));
    }
    // Every turn sends the whole conversation again: the prompt is written on a worker.
    Task<std::string> writing =
        runInThread([messages = std::move(messages), tools = std::move(tools)] {
            return on_device_prompt::buildPrompt(messages, tools);
        });
    std::string prompt = co_await std::move(writing);
    Task<Result<std::string>> call =
        model->respond(std::string(on_device_prompt::kInstructions), std::move(prompt), cancel);
    Result<std::string> reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(LLMFailure(reply.error()));
    LLMResponse response;
    response.toolCalls = on_device_prompt::extractToolCalls(*reply);
    // Text around a tool call is dropped: a sentence followed by a fenced call yields the call
    // alone, with no content.
    if (response.toolCalls.empty()) response.content = std::move(*reply);
    co_return response;
}

Task<LLMResult> OnDeviceProvider::stream(LLMContext messages, std::vector<ToolSpec> tools,
                                         std::string model, LLMStreamCallbacks callbacks,
                                         Cancellable cancel) {
    std::shared_ptr<OnDeviceModel> device = model_;
    Fallback fallback = fallback_;
    // Without a fallback an unavailable model still takes this path, so that the failure from
    // `complete` reaches the caller.
    if (!fallback || (device && device->isAvailable())) {
        // The arguments are copied, not moved, because the hosted call below may need them again.
        Task<LLMResult> own = LLMProvider::stream(messages, tools, model, callbacks, cancel);
        LLMResult reply = co_await std::move(own);
        const Error* failed = reply ? nullptr : reply.error().error();
        // Only an `Error` with the code Unavailable goes on to the fallback. A success, any other
        // code, or a failure that holds no `Error` is returned as it is.
        if (!fallback || !failed || failed->code != ErrorCode::Unavailable) co_return reply;
    }
    Task<std::shared_ptr<LLMProvider>> making = fallback();
    std::shared_ptr<LLMProvider> hosted = co_await std::move(making);
    if (!hosted) {
        co_return std::unexpected(LLMFailure(LLMError::noKey(std::string(kUnavailableName))));
    }
    // "System Model" means nothing to another provider, so it becomes that provider's default; any
    // other name is passed on.
    const std::string hostedModel = model == defaultModel() ? hosted->defaultModel() : model;
    Task<LLMResult> other = hosted->stream(std::move(messages), std::move(tools), hostedModel,
                                           std::move(callbacks), std::move(cancel));
    LLMResult reply = co_await std::move(other);
    co_return reply;
}

}  // namespace qv
