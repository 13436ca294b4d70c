#include "Providers/OpenAIStreamReader.h"

#include "Providers/JsonRead.h"

namespace qv {

using Json = nlohmann::ordered_json;

const std::string* OpenAIStreamReader::reasoningChunk(const Json& delta) {
    for (std::string_view key : {std::string_view("reasoning_content"), std::string_view("reasoning")}) {
        const std::string* piece = jsonread::string(delta, key);
        if (piece && !piece->empty()) return piece;
    }
    return nullptr;
}

void OpenAIStreamReader::handleLine(std::string_view line) {
    std::string_view payload;
    if (!sseField(line, "data", payload)) return;
    if (payload == "[DONE]") {
        endReply();
        return;
    }
    if (auto chunk = parseObject(payload)) handleChunk(*chunk);
}

void OpenAIStreamReader::handleChunk(const Json& chunk) {
    // An error object in the stream would otherwise end the reply as an empty success.
    if (const Json* error = jsonread::member(chunk, "error"); error && !error->is_null()) {
        fail(LLMError::decoding(errorText(*error)));
        return;
    }
    if (const Json* usage = jsonread::object(chunk, "usage")) {
        usage_ = TokenUsage{jsonread::integer(*usage, "prompt_tokens").value_or(0),
                            jsonread::integer(*usage, "completion_tokens").value_or(0)};
    }
    const Json* choices = jsonread::array(chunk, "choices");
    if (!choices || choices->empty() || !jsonread::allObjects(*choices)) return;
    const Json* delta = jsonread::object(choices->front(), "delta");
    if (!delta) return;

    if (const std::string* piece = reasoningChunk(*delta)) {
        if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
        reasoning_ += *piece;
        callbacks_.reasoning(reasoning_);
    }
    if (const std::string* piece = jsonread::string(*delta, "content"); piece && !piece->empty()) {
        text_ += *piece;
        callbacks_.text(text_);
    }
    const Json* toolCalls = jsonread::array(*delta, "tool_calls");
    if (!toolCalls || !jsonread::allObjects(*toolCalls)) return;
    callbacks_.activity(LLMStreamActivity::ToolCall);
    for (const Json& element : *toolCalls) {
        PartialCall& call = calls_[jsonread::integer(element, "index").value_or(0)];
        if (const std::string* id = jsonread::string(element, "id"); id && !id->empty()) {
            call.id = *id;
        }
        if (const Json* function = jsonread::object(element, "function")) {
            if (const std::string* name = jsonread::string(*function, "name")) call.name += *name;
            if (const std::string* arguments = jsonread::string(*function, "arguments")) {
                call.arguments += *arguments;
            }
        }
    }
}

LLMResponse OpenAIStreamReader::response() const {
    LLMResponse response;
    for (const auto& [index, call] : calls_) {
        response.toolCalls.push_back(LLMToolCall{call.id.empty() ? newToolCallID() : call.id,
                                                 call.name,
                                                 call.arguments.empty() ? "{}" : call.arguments});
    }
    response.content = nonEmpty(text_);
    response.reasoning = nonEmpty(reasoning_);
    response.usage = usage_;
    return response;
}

}  // namespace qv
