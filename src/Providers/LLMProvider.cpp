#include "Providers/LLMProvider.h"

namespace qv {

Task<LLMResult> LLMProvider::stream(std::vector<LLMMessage> messages, std::vector<ToolSpec> tools,
                                    std::string model, LLMStreamCallbacks callbacks,
                                    Cancellable cancel) {
    callbacks.activity(LLMStreamActivity::Connected);
    LLMResult result =
        co_await complete(std::move(messages), std::move(tools), std::move(model), cancel);
    if (!result) co_return result;
    if (result->reasoning && !result->reasoning->empty()) {
        callbacks.activity(LLMStreamActivity::Reasoning);
        callbacks.reasoning(*result->reasoning);
    }
    if (result->content && !result->content->empty()) callbacks.text(*result->content);
    co_return result;
}

}  // namespace qv
