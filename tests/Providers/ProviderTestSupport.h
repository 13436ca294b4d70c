#pragma once

#include "Providers/LLMProvider.h"
#include "Providers/StreamRecorder.h"
#include "Support/FakeServer.h"
#include "Support/RunUntilDone.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The outcome of one streamed call, with every callback it made.
struct StreamOutcome {
    std::vector<std::string> events;
    LLMResult result;
};

inline StreamOutcome streamOnce(std::shared_ptr<LLMProvider> provider,
                                std::vector<LLMMessage> messages, std::vector<ToolSpec> tools,
                                std::string model, Cancellable cancel = Cancellable()) {
    auto recorder = std::make_shared<StreamRecorder>();
    LLMResult result = runUntilDone(provider->stream(
        std::move(messages), std::move(tools), std::move(model), recorder->callbacks(), cancel));
    return StreamOutcome{recorder->events, std::move(result)};
}

// Cuts a body into pieces of `size` bytes, so lines and JSON split across network chunks.
inline std::vector<std::string> pieces(const std::string& body, std::size_t size) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < body.size(); at += size) out.push_back(body.substr(at, size));
    return out;
}

inline std::vector<LLMMessage> hello() { return {LLMMessage{.role = "user", .content = "Hi"}}; }

}  // namespace qv::test
