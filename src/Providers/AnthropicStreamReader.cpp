#include "Providers/AnthropicStreamReader.h"

#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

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
        auto json = parseObject(payload);
        const Json* error = json ? jsonread::member(*json, "error") : nullptr;
        fail(LLMError::decoding(error     ? errorText(*error)
                                : json    ? errorText(*json)
                                          : std::string(payload)));
        return;
    }
    auto json = parseObject(payload);
    if (!json) return;
    const std::int64_t index = jsonread::integer(*json, "index").value_or(-1);
    if (event_ == "message_start") {
        const Json* message = jsonread::object(*json, "message");
        const Json* usage = message ? jsonread::object(*message, "usage") : nullptr;
        if (usage) inputTokens_ = jsonread::integer(*usage, "input_tokens").value_or(0);
    } else if (event_ == "content_block_start") {
        if (const Json* block = jsonread::object(*json, "content_block")) blockStart(*block, index);
    } else if (event_ == "content_block_delta") {
        if (const Json* delta = jsonread::object(*json, "delta")) blockDelta(*delta, index);
    } else if (event_ == "message_delta") {
        const Json* usage = jsonread::object(*json, "usage");
        if (auto tokens = usage ? jsonread::integer(*usage, "output_tokens") : std::nullopt) {
            outputTokens_ = *tokens;
        }
    }
}

void AnthropicStreamReader::blockStart(const Json& block, std::int64_t index) {
    const std::string* type = jsonread::string(block, "type");
    if (!type) return;
    if (*type == "tool_use") {
        const std::string* id = jsonread::string(block, "id");
        const std::string* name = jsonread::string(block, "name");
        calls_[index] = PartialCall{id ? *id : newToolCallID(), name ? *name : std::string(), {}};
        callbacks_.activity(LLMStreamActivity::ToolCall);
    } else if (*type == "thinking") {
        callbacks_.activity(LLMStreamActivity::Reasoning);
        if (const std::string* thinking = jsonread::string(block, "thinking");
            thinking && !thinking->empty()) {
            reasoning_ += *thinking;
            callbacks_.reasoning(reasoning_);
        }
    } else if (*type == "redacted_thinking") {
        callbacks_.activity(LLMStreamActivity::Reasoning);
        if (const std::string* data = jsonread::string(block, "data")) redacted_ += *data;
    }
}

void AnthropicStreamReader::blockDelta(const Json& delta, std::int64_t index) {
    const std::string* type = jsonread::string(delta, "type");
    if (!type) return;
    if (*type == "text_delta") {
        if (const std::string* text = jsonread::string(delta, "text")) {
            text_ += *text;
            callbacks_.text(text_);
        }
    } else if (*type == "thinking_delta") {
        if (const std::string* thinking = jsonread::string(delta, "thinking")) {
            if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
            reasoning_ += *thinking;
            callbacks_.reasoning(reasoning_);
        }
    } else if (*type == "signature_delta") {
        if (const std::string* signature = jsonread::string(delta, "signature")) {
            signature_ += *signature;
        }
    } else if (*type == "input_json_delta") {
        const std::string* piece = jsonread::string(delta, "partial_json");
        auto call = calls_.find(index);
        if (piece && index >= 0 && call != calls_.end()) call->second.arguments += *piece;
    }
}

LLMResponse AnthropicStreamReader::response() const {
    LLMResponse response;
    response.content = nonEmpty(text_);
    for (const auto& [index, call] : calls_) {
        response.toolCalls.push_back(
            LLMToolCall{call.id, call.name, call.arguments.empty() ? "{}" : call.arguments});
    }
    if (inputTokens_ != 0 || outputTokens_ != 0) {
        response.usage = TokenUsage{inputTokens_, outputTokens_};
    }
    response.reasoning = nonEmpty(reasoning_);
    response.reasoningSignature = nonEmpty(signature_);
    response.reasoningRedactedData = nonEmpty(redacted_);
    return response;
}

}  // namespace qv
