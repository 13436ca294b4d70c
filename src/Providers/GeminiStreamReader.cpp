/*
 * Reads generate-content replies chunk by chunk and gathers text, reasoning, tool calls and usage
 * for response(). handleLine parses a data line, stops at an error object, and otherwise sorts the
 * first candidate's parts into those fields while reporting progress. The static helpers keep no
 * state, which lets the plain call use them on a complete reply.
 */
#include "Providers/GeminiStreamReader.h"

#include <nlohmann/json.hpp>

namespace qv {

using Value = JsonTape::Value;

LLMToolCall GeminiStreamReader::toolCall(const Value& functionCall) {
    Value args = functionCall.get("args");
    std::string arguments = "{}";
    if (args.isObject() || args.isArray()) {
        // Written compactly, in the model's key order.
        auto json = nlohmann::ordered_json::parse(args.raw(), nullptr, false);
        if (!json.is_discarded()) {
            // The replace handler substitutes invalid UTF-8; the default one would throw in the
            // middle of the stream.
            arguments = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    }
    return LLMToolCall{newToolCallID(), functionCall.string("name").value_or(""),
                       std::move(arguments), std::nullopt};
}

// The signature sits on the part, beside the function call and not inside it, so toolCall() leaves
// it unset and it is filled in here.
std::optional<LLMToolCall> GeminiStreamReader::toolCallOfPart(const Value& part) {
    Value functionCall = part.object("functionCall");
    if (!functionCall) return std::nullopt;
    LLMToolCall call = toolCall(functionCall);
    // Only the first of parallel calls carries one; the others go back without.
    call.thoughtSignature = part.string("thoughtSignature");
    return call;
}

// Absent counts are taken as 0. With 10 prompt, 20 candidate and 5 thought tokens the result is 10
// and 25.
TokenUsage GeminiStreamReader::usage(const Value& metadata) {
    return TokenUsage{metadata.integer("promptTokenCount").value_or(0),
                      metadata.integer("candidatesTokenCount").value_or(0) +
                          metadata.integer("thoughtsTokenCount").value_or(0)};
}

Value GeminiStreamReader::firstCandidateParts(const Value& reply) {
    Value candidates = reply.array("candidates");
    // One entry that is not an object makes the whole list count as absent, so callers can walk
    // the parts without checking each type.
    if (!candidates.first() || !candidates.allObjects()) return {};
    Value parts = candidates.first().object("content").array("parts");
    if (!parts || !parts.allObjects()) return {};
    return parts;
}

void GeminiStreamReader::handleLine(std::string_view line) {
    std::string_view payload;
    if (!sseField(line, "data", payload) || payload.empty() || payload == "[DONE]") return;
    Value chunk = parseObject(payload);
    if (!chunk) return;
    // An error object in the stream would otherwise end the reply as an empty success.
    if (Value error = chunk.get("error"); error && !error.isNull()) {
        fail(LLMError::decoding(errorText(error)));
        return;
    }
    // A later chunk's usage replaces the earlier one and is not added to it; chunks without usage
    // leave it alone.
    if (Value metadata = chunk.object("usageMetadata")) usage_ = usage(metadata);
    for (Value part = firstCandidateParts(chunk).first(); part; part = part.next()) {
        // A function call arrives whole within one part, so there are no argument pieces to join.
        if (std::optional<LLMToolCall> call = toolCallOfPart(part)) {
            callbacks_.activity(LLMStreamActivity::ToolCall);
            calls_.push_back(std::move(*call));
            continue;
        }
        Value text = part.get("text");
        // Skipping empty text keeps the test for the first reasoning piece below meaningful and
        // avoids callbacks without news.
        if (!text.isString() || text.raw().empty()) continue;
        if (part.get("thought").isTrue()) {
            if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
            text.appendString(reasoning_);
            callbacks_.reasoning(reasoning_);
        } else {
            // As with reasoning, the callback gets the full text so far.
            text.appendString(text_);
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
