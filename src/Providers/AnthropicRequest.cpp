/*
 * Translates the neutral message list into the JSON body of a Messages request. body() walks the
 * messages once: system text is set aside, while user, assistant and tool messages become blocks
 * that TurnGrouper collects into turns. The model then decides the token limit and the thinking
 * setting, and the optional fields are added only when they have content. A message with another
 * role adds nothing.
 */
#include "Providers/AnthropicRequest.h"

#include "Platform/Core/Text.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/TurnGrouper.h"

namespace qv::anthropic_request {

using Json = nlohmann::ordered_json;

namespace {

// The service refuses text blocks that are empty or white space only.
bool sendableText(const std::optional<std::string>& text) {
    // The trimmed copy serves the test only: " hi " is sent with its spaces, while " \n" and an
    // absent text are both left out.
    return text && !text::trim(*text).empty();
}

Json textBlock(const std::string& text) { return Json{{"type", "text"}, {"text", text}}; }

// Parses without exceptions, so a broken text gives a discarded value that is neither object nor
// array. Thus "", "42" and a cut-off "{\"a\":" all become {}, and one malformed call cannot abort
// the encoding of the whole conversation.
Json parsedInput(const std::string& argumentsJSON) {
    Json input = Json::parse(argumentsJSON, nullptr, false);
    if (input.is_object() || input.is_array()) return input;
    return Json::object();
}

}  // namespace

Json body(const std::vector<LLMMessage>& messages, const std::vector<ToolSpec>& tools,
          std::string_view model) {
    TurnGrouper turns("content");
    for (const LLMMessage& message : messages) {
        if (message.role == "system") {
            turns.addSystem(message.content.value_or(""));
        } else if (message.role == "user") {
            Json blocks = Json::array();
            if (sendableText(message.content)) blocks.push_back(textBlock(*message.content));
            for (const LLMImage& image : message.images.value_or(std::vector<LLMImage>{})) {
                blocks.push_back(Json{{"type", "image"},
                                      {"source", Json{{"type", "base64"},
                                                      {"media_type", image.mimeType},
                                                      {"data", image.base64}}}});
            }
            turns.addTurn("user", std::move(blocks));
        } else if (message.role == "assistant") {
            Json blocks = Json::array();
            // The order of the blocks matters: with thinking enabled, the service expects an
            // assistant turn to open with its thinking block, so text and tool calls come after
            // it. Redacted data takes precedence, and readable reasoning is then not sent.
            const std::string redacted = message.reasoningRedactedData.value_or("");
            const std::string reasoning = message.reasoning.value_or("");
            const std::string signature = message.reasoningSignature.value_or("");
            if (!redacted.empty()) {
                blocks.push_back(Json{{"type", "redacted_thinking"}, {"data", redacted}});
            } else if (!reasoning.empty() && !signature.empty()) {
                // Reasoning without its signature (from another backend, or a cut stream) would
                // make the service refuse every later request of the conversation.
                blocks.push_back(
                    Json{{"type", "thinking"}, {"thinking", reasoning}, {"signature", signature}});
            }
            if (sendableText(message.content)) blocks.push_back(textBlock(*message.content));
            for (const LLMToolCall& call : message.toolCalls.value_or(std::vector<LLMToolCall>{})) {
                blocks.push_back(Json{{"type", "tool_use"},
                                      {"id", call.id},
                                      {"name", call.name},
                                      {"input", parsedInput(call.argumentsJSON)}});
            }
            turns.addTurn("assistant", std::move(blocks));
        } else if (message.role == "tool") {
            // Unlike the text blocks, the result is sent even when empty, because the service
            // wants an answer for every tool_use id.
            turns.addToolResult(Json{{"type", "tool_result"},
                                     {"tool_use_id", message.toolCallID.value_or("")},
                                     {"content", message.content.value_or("")}});
        }
    }

    const bool reasoningModel = model_reasoning_support::anthropic(model);
    Json body = Json::object();
    body["model"] = model;
    // Thinking counts towards max_tokens and its budget must stay below that limit: 16000 less the
    // 8000 budget leaves 8000 for the visible answer. Change the two numbers together.
    body["max_tokens"] = reasoningModel ? 16000 : 8192;
    body["messages"] = turns.takeTurns();
    if (reasoningModel) body["thinking"] = Json{{"type", "enabled"}, {"budget_tokens", 8000}};
    // Read after takeTurns(), so this relies on the system text outliving the removal of the
    // turns.
    if (!turns.system().empty()) body["system"] = turns.system();
    if (!tools.empty()) {
        Json specs = Json::array();
        for (const ToolSpec& tool : tools) {
            specs.push_back(Json{{"name", tool.name},
                                 {"description", tool.description},
                                 {"input_schema", tool.parameters}});
        }
        body["tools"] = std::move(specs);
    }
    return body;
}

}  // namespace qv::anthropic_request
