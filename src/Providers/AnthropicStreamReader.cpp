/*
 * Rebuilds one reply from the event stream of the Messages protocol. handleLine remembers the
 * latest event name, and handleData uses it to route the payload to the token counts, blockStart
 * or blockDelta. Those two append to the text, reasoning and tool call fields and report progress
 * through the callbacks. response() then assembles the result from what has been gathered, so the
 * event line has to come before its data.
 */
#include "Providers/AnthropicStreamReader.h"

namespace qv {

using Value = JsonTape::Value;

void AnthropicStreamReader::handleLine(std::string_view line) {
    std::string_view value;
    if (sseField(line, "event", value)) {
        event_.assign(value);
    } else if (sseField(line, "data", value)) {
        handleData(value);
    }
}

void AnthropicStreamReader::handleData(std::string_view payload) {
    if (event_ == "error") {
        // An overloaded or failed reply must not pass for an empty success.
        Value json = parseObject(payload);
        // Takes the most specific message at hand: the "error" object if there is one, else the
        // whole object, else the raw payload when it is not a JSON object.
        Value error = json.get("error");
        fail(LLMError::decoding(error  ? errorText(error)
                                : json ? errorText(json)
                                       : std::string(payload)));
        return;
    }
    Value json = parseObject(payload);
    if (!json) return;
    // -1 stands for a missing index; blockDelta refuses tool arguments for it.
    const std::int64_t index = json.integer("index").value_or(-1);
    if (event_ == "message_start") {
        if (Value usage = json.object("message").object("usage")) {
            inputTokens_ = usage.integer("input_tokens").value_or(0);
        }
    } else if (event_ == "content_block_start") {
        if (Value block = json.object("content_block")) blockStart(block, index);
    } else if (event_ == "content_block_delta") {
        if (Value delta = json.object("delta")) blockDelta(delta, index);
    } else if (event_ == "message_delta") {
        // The count is a running total, so it replaces the old one: 12 followed by 40 means 40,
        // not 52. An event without a count leaves the last one in place.
        if (auto tokens = json.object("usage").integer("output_tokens")) outputTokens_ = *tokens;
    }
}

void AnthropicStreamReader::blockStart(const Value& block, std::int64_t index) {
    Value typeValue = block.get("type");
    if (!typeValue.isString()) return;
    const std::string type = *typeValue.string();
    if (type == "tool_use") {
        auto id = block.string("id");
        // Arguments start empty and arrive later as deltas under the same index. A missing id is
        // replaced by a fresh one, so that the tool result has something to refer to.
        calls_[index] =
            PartialCall{id ? *id : newToolCallID(), block.string("name").value_or(""), {}};
        callbacks_.activity(LLMStreamActivity::ToolCall);
    } else if (type == "thinking") {
        callbacks_.activity(LLMStreamActivity::Reasoning);
        // The opening block often carries an empty string, which is not worth a callback.
        if (Value thinking = block.get("thinking");
            thinking.isString() && !thinking.raw().empty()) {
            thinking.appendString(reasoning_);
            callbacks_.reasoning(reasoning_);
        }
    } else if (type == "redacted_thinking") {
        callbacks_.activity(LLMStreamActivity::Reasoning);
        block.get("data").appendString(redacted_);
    }
}

void AnthropicStreamReader::blockDelta(const Value& delta, std::int64_t index) {
    Value typeValue = delta.get("type");
    if (!typeValue.isString()) return;
    const std::string type = *typeValue.string();
    if (type == "text_delta") {
        // The callback receives the whole text so far, not the new piece: "Hel" and then "lo" are
        // reported as "Hel" and "Hello".
        if (delta.get("text").appendString(text_)) callbacks_.text(text_);
    } else if (type == "thinking_delta") {
        Value thinking = delta.get("thinking");
        if (!thinking.isString()) return;
        if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
        thinking.appendString(reasoning_);
        callbacks_.reasoning(reasoning_);
    } else if (type == "signature_delta") {
        delta.get("signature").appendString(signature_);
    } else if (type == "input_json_delta") {
        auto call = calls_.find(index);
        // Pieces for a block that was not opened as a tool call are dropped.
        if (index >= 0 && call != calls_.end()) {
            // A piece such as {"ci is not valid JSON alone, so the pieces are joined as plain text
            // and not parsed here.
            delta.get("partial_json").appendString(call->second.arguments);
        }
    }
}

LLMResponse AnthropicStreamReader::response() const {
    LLMResponse response;
    response.content = nonEmpty(text_);
    for (const auto& [index, call] : calls_) {
        response.toolCalls.push_back(
            LLMToolCall{call.id, call.name, call.arguments.empty() ? "{}" : call.arguments});
    }
    // Two zero counts are taken as no usage reported, and the field stays unset.
    if (inputTokens_ != 0 || outputTokens_ != 0) {
        response.usage = TokenUsage{inputTokens_, outputTokens_};
    }
    response.reasoning = nonEmpty(reasoning_);
    response.reasoningSignature = nonEmpty(signature_);
    response.reasoningRedactedData = nonEmpty(redacted_);
    return response;
}

}  // namespace qv
