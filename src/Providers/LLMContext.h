#pragma once

#include "Providers/LLMMessage.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

// The messages of one request, shared and never changed once made: the engine hands its whole
// conversation to a provider at every round, and a copy of it per round cost the main thread
// more with every turn. Read it as the vector it holds.
class LLMContext {
public:
    LLMContext() : messages_(std::make_shared<const std::vector<LLMMessage>>()) {}
    LLMContext(std::vector<LLMMessage> messages)  // NOLINT: a vector reads as a context
        : messages_(std::make_shared<const std::vector<LLMMessage>>(std::move(messages))) {}
    LLMContext(std::initializer_list<LLMMessage> messages)
        : LLMContext(std::vector<LLMMessage>(messages)) {}
    // Shares messages their owner promises not to change while any context holds them.
    explicit LLMContext(std::shared_ptr<const std::vector<LLMMessage>> shared)
        : messages_(std::move(shared)) {}

    const std::vector<LLMMessage>& operator*() const { return *messages_; }
    const std::vector<LLMMessage>* operator->() const { return messages_.get(); }
    operator const std::vector<LLMMessage>&() const { return *messages_; }  // NOLINT

private:
    std::shared_ptr<const std::vector<LLMMessage>> messages_;
};

}  // namespace qv
