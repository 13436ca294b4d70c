#include "Providers/OnDeviceProvider.h"

#include "Providers/OnDevicePrompt.h"

namespace qv {

OnDeviceProvider::OnDeviceProvider(std::shared_ptr<OnDeviceModel> model)
    : model_(std::move(model)) {}

ModelCapabilities OnDeviceProvider::capabilities(std::string_view) const {
    return ModelCapabilities{false, true, false};
}

Task<LLMResult> OnDeviceProvider::complete(std::vector<LLMMessage> messages,
                                           std::vector<ToolSpec> tools, std::string,
                                           Cancellable cancel) {
    auto model = model_;
    if (!model || !model->isAvailable()) {
        co_return std::unexpected(LLMFailure(LLMError::noKey(std::string(kUnavailableName))));
    }
    std::string prompt = OnDevicePrompt::buildPrompt(messages, tools);
    Task<Result<std::string>> call =
        model->respond(std::string(OnDevicePrompt::kInstructions), std::move(prompt), cancel);
    Result<std::string> reply = co_await std::move(call);
    if (!reply) co_return std::unexpected(LLMFailure(reply.error()));
    LLMResponse response;
    response.toolCalls = OnDevicePrompt::extractToolCalls(*reply);
    if (response.toolCalls.empty()) response.content = std::move(*reply);
    co_return response;
}

}  // namespace qv
