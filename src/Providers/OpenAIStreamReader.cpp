/*
 * Gathers a streamed chat reply from its event lines. Each line goes through `handleLine` to
 * `handleChunk`, which adds the delta's pieces to the text, the reasoning and the tool calls kept
 * by index; `response` then builds the result from that state. The text and reasoning callbacks
 * receive everything gathered so far, not just the new piece.
 */
#include "Providers/OpenAIStreamReader.h"

namespace qv {

using Value = JsonTape::Value;

Value OpenAIStreamReader::reasoningChunk(const Value& delta) {
    for (std::string_view key : {"reasoning_content", "reasoning"}) {
        Value piece = delta.get(key);
        // An empty first key does not hide the second: with "reasoning_content" empty and
        // "reasoning" set to "a", the result is "a". With neither, the returned value tests false.
        if (piece.isString() && !piece.raw().empty()) return piece;
    }
    return {};
}

void OpenAIStreamReader::handleLine(std::string_view line) {
    std::string_view payload;
    if (!sseField(line, "data", payload)) return;
    if (payload == "[DONE]") {
        endReply();
        return;
    }
    // A payload that does not parse as an object is skipped, and the reply goes on.
    if (Value chunk = parseObject(payload)) handleChunk(chunk);
}

void OpenAIStreamReader::handleChunk(const Value& chunk) {
    // An error object in the stream would otherwise end the reply as an empty success.
    if (Value error = chunk.get("error"); error && !error.isNull()) {
        fail(LLMError::decoding(errorText(error)));
        return;
    }
    // Read before the choices, because the chunk that carries the usage can have an empty choice
    // list, which ends this method early. A later usage replaces an earlier one.
    if (Value usage = chunk.object("usage")) {
        usage_ = TokenUsage{usage.integer("prompt_tokens").value_or(0),
                            usage.integer("completion_tokens").value_or(0)};
    }
    Value choices = chunk.array("choices");
    if (!choices || !choices.first() || !choices.allObjects()) return;
    // Only the first choice is followed; others in the same chunk are ignored.
    Value delta = choices.first().object("delta");
    if (!delta) return;

    if (Value piece = reasoningChunk(delta)) addReasoning(piece);
    Value content = delta.get("content");
    if (content.isString()) {
        addText(content);
    } else if (content.isArray()) {
        addContentParts(content);
    }
    Value toolCalls = delta.array("tool_calls");
    if (!toolCalls || !toolCalls.allObjects()) return;
    callbacks_.activity(LLMStreamActivity::ToolCall);
    for (Value element = toolCalls.first(); element; element = element.next()) {
        // Pieces of one call share an index, and a missing index counts as 0. Arguments of {"a":
        // and then 1} at index 0 join to {"a":1}.
        PartialCall& call = calls_[element.integer("index").value_or(0)];
        if (Value id = element.get("id"); id.isString() && !id.raw().empty()) {
            // The id is replaced, not extended, so a server that repeats it in later pieces does
            // not double it. Name and arguments are appended.
            call.id.clear();
            id.appendString(call.id);
        }
        if (Value function = element.object("function")) {
            function.get("name").appendString(call.name);
            function.get("arguments").appendString(call.arguments);
        }
    }
}

void OpenAIStreamReader::addContentParts(const Value& parts) {
    // Some servers send a list of typed parts: text to the reply, thinking to the reasoning, in
    // the order given; other part types are not for the reader.
    for (Value part = parts.first(); part; part = part.next()) {
        const std::optional<std::string> type = part.string("type");
        if (type == "text") {
            addText(part.get("text"));
        } else if (type == "thinking") {
            // Thinking is either plain text or a list of chunks, of which only those of type
            // "text" count.
            Value thinking = part.get("thinking");
            if (thinking.isString()) {
                addReasoning(thinking);
                continue;
            }
            for (Value chunk = thinking.first(); chunk; chunk = chunk.next()) {
                if (chunk.string("type") == "text") addReasoning(chunk.get("text"));
            }
        }
    }
}

void OpenAIStreamReader::addText(const Value& piece) {
    if (!piece.isString() || piece.raw().empty()) return;
    piece.appendString(text_);
    // Pieces "Hel" and "lo" report "Hel" and then "Hello".
    callbacks_.text(text_);
}

void OpenAIStreamReader::addReasoning(const Value& piece) {
    if (!piece.isString() || piece.raw().empty()) return;
    // The reasoning is still empty only before its first piece, so this activity is announced once
    // per reply.
    if (reasoning_.empty()) callbacks_.activity(LLMStreamActivity::Reasoning);
    piece.appendString(reasoning_);
    callbacks_.reasoning(reasoning_);
}

LLMResponse OpenAIStreamReader::response() const {
    LLMResponse response;
    // The map yields the calls by ascending index, whatever order they arrived in. A call without
    // an id gets a new one at each run of this method, and empty arguments become "{}" so that
    // they still parse as an object.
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
