#pragma once

#include "Providers/LLMMessage.h"
#include "Providers/LLMToolCall.h"
#include "Providers/ToolSpec.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The on-device model gets no tools from its runtime: the conversation and the tools become one
// plain-text prompt, and tool calls come back as fenced JSON blocks in the reply. Pure functions.
namespace on_device_prompt {

extern const std::string_view kInstructions;
extern const std::string_view kToolInstruction;

std::string buildPrompt(const std::vector<LLMMessage>& messages,
                        const std::vector<ToolSpec>& tools);
// The fenced JSON blocks of a reply, in order: "```json" fences, else plain fences whose text
// starts with "{" or "[".
std::vector<std::string> jsonBlocks(std::string_view reply);
std::vector<LLMToolCall> extractToolCalls(std::string_view reply);
// A call from {"name": text, "arguments": ...} with a fresh id, or nothing without a text name.
std::optional<LLMToolCall> toolCall(const nlohmann::ordered_json& object);

}  // namespace on_device_prompt

}  // namespace qv
