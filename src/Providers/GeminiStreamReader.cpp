#include "Providers/GeminiStreamReader.h"

#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

LLMToolCall GeminiStreamReader::toolCall(const Json& functionCall) {
    const Json* args = jsonread::member(functionCall, "args");
    const std::string* name = jsonread::string(functionCall, "name");
    std::string arguments = "{}";
    if (args && (args->is_object() || args->is_array())) {
        arguments = args->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return LLMToolCall{newToolCallID(), name ? *name : std::string(), std::move(arguments)};
}

TokenUsage GeminiStreamReader::usage(const Json& metadata) {
    return TokenUsage{jsonread::integer(metadata, "promptTokenCount").value_or(0),
                      jsonread::integer(metadata, "candidatesTokenCount").value_or(0)};
}

const Json* GeminiStreamReader::firstCandidateParts(const Json& reply) {
    const Json* candidates = jsonread::array(reply, "candidates");
    if (!candidates || candidates->empty() || !jsonread::allObjects(*candidates)) return nullptr;
    const Json* content = jsonread::object(candidates->front(), "content");
    const Json* parts = content ? jsonread::array(*content, "parts") : nullptr;
    if (!parts || !jsonread::allObjects(*parts)) return nullptr;
    return parts;
}

void GeminiStreamReader::handleLine(std::string_view line) {
    std::string_view payload;
    if (!sseField(line, "data", payload) || payload.empty() || payload == "[DONE]") return;
    auto chunk = parseObject(payload);
    if (!chunk) return;
    // An error object in the stream would otherwise end the reply as an empty success.
    if (const Json* error = jsonread::member(*chunk, "error"); error && !error->is_null()) {
        fail(LLMError::decoding(errorText(*error)));
        return;
    }
    if (const Json* metadata = jsonread::object(*chunk, "usageMetadata")) usage_ = usage(*metadata);
    const Json* parts = firstCandidateParts(*chunk);
    if (!parts) return;
    for (const Json& part : *parts) {
        if (const Json* functionCall = jsonread::object(part, "functionCall")) {
            callbacks_.activity(LLMStreamActivity::ToolCall);
            calls_.push_back(toolCall(*functionCall));
            continue;
        }
        const std::string* text = jsonread::string(part, "text");
        if (!text || text->empty()) continue;
        const Json* thought = jsonread::member(part, "thought");
        if (thought && thought->is_boolean() && thought->get<bool>()) {
            if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
            reasoning_ += *text;
            callbacks_.reasoning(reasoning_);
        } else {
            text_ += *text;
            callbacks_.text(text_);
        }
    }
}

LLMResponse GeminiStreamReader::response() const {
    LLMResponse response;
    response.content = nonEmpty(text_);
    response.toolCalls = calls_;
    response.usage = usage_;
    response.reasoning = nonEmpty(reasoning_);
    return response;
}

}  // namespace qv
