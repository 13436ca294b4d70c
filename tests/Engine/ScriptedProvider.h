#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Async.h"
#include "Providers/LLMProvider.h"

namespace qv::test {

// A model backend that answers from a script and records every request it was sent.
class ScriptedProvider final : public LLMProvider {
public:
    struct Step {
        // Streamed before the reply, each as the whole text so far.
        std::vector<std::string> texts;
        std::vector<std::string> reasonings;
        LLMResponse response;
        std::optional<LLMFailure> failure;
        // Waits this long before answering; a cancel cuts the wait short with Cancelled.
        std::chrono::milliseconds delay{0};
        // Waits for the cancel, however long it takes.
        bool hang = false;
        // Holds the answer until the test sets the flag (or the call is cancelled).
        std::shared_ptr<bool> holdUntil;
    };

    struct Request {
        std::vector<LLMMessage> messages;
        std::vector<ToolSpec> tools;
        std::string model;
    };

    // Called for each request when the queued steps are used up.
    std::function<Step(std::size_t index, const Request& request)> generator;
    std::vector<Step> steps;
    std::vector<Request> requests;
    // Each request's messages as handed over, held as long as the provider lives, as a request
    // still in flight holds them.
    std::vector<LLMContext> contexts;
    std::string providerID = "openai";
    bool vision = false;

    std::string id() const override { return providerID; }
    std::string defaultModel() const override { return "scripted-model"; }
    ModelCapabilities capabilities(std::string_view) const override {
        ModelCapabilities caps;
        caps.supportsVision = vision;
        return caps;
    }

    Task<LLMResult> complete(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                             Cancellable cancel) override {
        Task<LLMResult> reply =
            stream(std::move(messages), std::move(tools), std::move(model), {}, std::move(cancel));
        LLMResult result = co_await reply;
        co_return result;
    }

    Task<LLMResult> stream(LLMContext messages, std::vector<ToolSpec> tools, std::string model,
                           LLMStreamCallbacks callbacks, Cancellable cancel) override {
        contexts.push_back(messages);
        requests.push_back(Request{std::move(messages), std::move(tools), std::move(model)});
        std::size_t index = requests.size() - 1;
        Step step;
        if (index < steps.size()) {
            step = steps[index];
        } else if (generator) {
            step = generator(index, requests.back());
        } else {
            step.response.content = "Done here.";
        }
        callbacks.activity(LLMStreamActivity::Connected);
        for (const std::string& reasoning : step.reasonings) {
            callbacks.reasoning(reasoning);
        }
        for (const std::string& text : step.texts) {
            callbacks.text(text);
        }
        if (step.hang || step.delay.count() > 0) {
            Task<Result<void>> wait =
                sleepFor(step.hang ? std::chrono::hours(1) : step.delay, cancel);
            Result<void> waited = co_await wait;
            if (!waited) {
                co_return std::unexpected(LLMFailure(waited.error()));
            }
        }
        while (step.holdUntil && !*step.holdUntil) {
            Task<Result<void>> wait = sleepFor(std::chrono::milliseconds(5), cancel);
            Result<void> waited = co_await wait;
            if (!waited) {
                co_return std::unexpected(LLMFailure(waited.error()));
            }
        }
        if (step.failure) {
            co_return std::unexpected(*step.failure);
        }
        co_return step.response;
    }
};

inline LLMToolCall toolCall(std::string id, std::string name, std::string argumentsJSON = "{}") {
    return LLMToolCall{std::move(id), std::move(name), std::move(argumentsJSON)};
}

inline ScriptedProvider::Step callsStep(std::vector<LLMToolCall> calls) {
    ScriptedProvider::Step step;
    step.response.toolCalls = std::move(calls);
    return step;
}

inline ScriptedProvider::Step answerStep(std::optional<std::string> content) {
    ScriptedProvider::Step step;
    step.response.content = std::move(content);
    return step;
}

}  // namespace qv::test
