/*
 * Turns JSON payloads into server-sent-event text in three dialects. The shared data() and event()
 * do the framing; openai and gemini send bare data lines, while anthropic also names each event
 * and repeats that name as the payload's type. Builders that return a string give one complete
 * event, so a test forms a stream by joining them in protocol order; those that return Json give
 * pieces still to be wrapped. The ordered Json type writes keys in the order they are listed here.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// Small builders for the server-sent-event bodies of the three hosted model protocols.
namespace qv::test::sse {

using Json = nlohmann::ordered_json;

// dump() without an indent escapes line breaks inside strings, so the payload stays on one data
// line, and the blank line ends the event: {"a":1} becomes "data: {"a":1}" plus two line breaks.
inline std::string data(const Json& payload) { return "data: " + payload.dump() + "\n\n"; }

// The name line must come before data(), whose blank line closes the event.
inline std::string event(std::string_view name, const Json& payload) {
    return "event: " + std::string(name) + "\n" + data(payload);
}

// Written by hand because the marker is not JSON; data() would put it in quotes.
inline std::string done() { return "data: [DONE]\n\n"; }

namespace openai {

// Wraps a delta as the sole choice, at index 0.
inline Json chunk(Json delta) {
    return Json{{"id", "chatcmpl-1"},
                {"object", "chat.completion.chunk"},
                {"choices", Json::array({Json{{"index", 0}, {"delta", std::move(delta)}}})}};
}
inline std::string text(std::string_view piece) { return data(chunk(Json{{"content", piece}})); }
// The key picks the delta field that carries the piece, for readers that accept more than one
// name.
inline std::string reasoning(std::string_view piece, std::string_view key = "reasoning_content") {
    return data(chunk(Json{{key, piece}}));
}
// Empty arguments leave their key out, so one call can be spread over fragments with the same
// index: the first with id and name, later ones with arguments only. The function object is
// present even when it is empty.
inline Json toolCallElement(std::int64_t index, std::string_view id, std::string_view name,
                            std::string_view arguments) {
    Json element{{"index", index}};
    if (!id.empty()) element["id"] = id;
    Json function = Json::object();
    if (!name.empty()) function["name"] = name;
    if (!arguments.empty()) function["arguments"] = arguments;
    element["function"] = function;
    return element;
}
// Carries one element per event; for several calls in one event, pass an array of toolCallElement
// results to chunk().
inline std::string toolCall(std::int64_t index, std::string_view id, std::string_view name,
                            std::string_view arguments) {
    return data(
        chunk(Json{{"tool_calls", Json::array({toolCallElement(index, id, name, arguments)})}}));
}
// The choices array is empty here, so a reader must not count on a first choice.
inline std::string usage(std::int64_t prompt, std::int64_t completion) {
    return data(
        Json{{"choices", Json::array()},
             {"usage", Json{{"prompt_tokens", prompt}, {"completion_tokens", completion}}}});
}

}  // namespace openai

namespace anthropic {

// Input tokens are reported here at the start, output tokens later by messageDelta().
inline std::string messageStart(std::int64_t inputTokens) {
    return event(
        "message_start",
        Json{{"type", "message_start"},
             {"message", Json{{"id", "msg_1"}, {"usage", Json{{"input_tokens", inputTokens}}}}}});
}
// The deltas and the stop of this block must repeat its index.
inline std::string blockStart(std::int64_t index, Json block) {
    return event("content_block_start", Json{{"type", "content_block_start"},
                                             {"index", index},
                                             {"content_block", std::move(block)}});
}
inline std::string textStart(std::int64_t index) {
    return blockStart(index, Json{{"type", "text"}, {"text", ""}});
}
inline std::string thinkingStart(std::int64_t index, std::string_view thinking = "") {
    return blockStart(index, Json{{"type", "thinking"}, {"thinking", thinking}});
}
// The parameter hides the data() function in here; the framing happens inside blockStart().
inline std::string redactedStart(std::int64_t index, std::string_view data) {
    return blockStart(index, Json{{"type", "redacted_thinking"}, {"data", data}});
}
// The input opens as an empty object, and its real content follows through jsonDelta().
inline std::string toolUseStart(std::int64_t index, std::string_view id, std::string_view name) {
    return blockStart(
        index, Json{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", Json::object()}});
}
inline std::string delta(std::int64_t index, Json delta) {
    return event(
        "content_block_delta",
        Json{{"type", "content_block_delta"}, {"index", index}, {"delta", std::move(delta)}});
}
inline std::string textDelta(std::int64_t index, std::string_view text) {
    return delta(index, Json{{"type", "text_delta"}, {"text", text}});
}
inline std::string thinkingDelta(std::int64_t index, std::string_view thinking) {
    return delta(index, Json{{"type", "thinking_delta"}, {"thinking", thinking}});
}
inline std::string signatureDelta(std::int64_t index, std::string_view signature) {
    return delta(index, Json{{"type", "signature_delta"}, {"signature", signature}});
}
// The piece travels as a string and need not be valid JSON alone: {"a": followed by 1} joins to
// {"a":1}.
inline std::string jsonDelta(std::int64_t index, std::string_view piece) {
    return delta(index, Json{{"type", "input_json_delta"}, {"partial_json", piece}});
}
inline std::string blockStop(std::int64_t index) {
    return event("content_block_stop", Json{{"type", "content_block_stop"}, {"index", index}});
}
// The stop reason is end_turn whatever blocks came before, tool use included.
inline std::string messageDelta(std::int64_t outputTokens) {
    return event("message_delta", Json{{"type", "message_delta"},
                                       {"delta", Json{{"stop_reason", "end_turn"}}},
                                       {"usage", Json{{"output_tokens", outputTokens}}}});
}
inline std::string messageStop() { return event("message_stop", Json{{"type", "message_stop"}}); }
inline std::string ping() { return event("ping", Json{{"type", "ping"}}); }
// The given type goes into the inner error object; the outer type stays "error".
inline std::string error(std::string_view type, std::string_view message) {
    return event("error",
                 Json{{"type", "error"}, {"error", Json{{"type", type}, {"message", message}}}});
}

}  // namespace anthropic

namespace gemini {

inline Json textPart(std::string_view text) { return Json{{"text", text}}; }
inline Json thoughtPart(std::string_view text) { return Json{{"text", text}, {"thought", true}}; }
// The arguments go in whole as a JSON value, not as string fragments like in the other two
// dialects.
inline Json functionCallPart(std::string_view name, Json args) {
    return Json{{"functionCall", Json{{"name", name}, {"args", std::move(args)}}}};
}
// Expects an array of parts, such as Json::array({textPart("a")}), and puts it under a single
// candidate.
inline Json reply(Json parts) {
    return Json{
        {"candidates",
         Json::array({Json{{"content", Json{{"role", "model"}, {"parts", std::move(parts)}}}}})}};
}
// Works on its own copy of a reply and replaces any usage already there. The result still needs
// framing, as in data(withUsage(reply(parts), 3, 5)).
inline Json withUsage(Json chunk, std::int64_t prompt, std::int64_t completion) {
    chunk["usageMetadata"] =
        Json{{"promptTokenCount", prompt}, {"candidatesTokenCount", completion}};
    return chunk;
}
inline std::string chunk(Json parts) { return data(reply(std::move(parts))); }

}  // namespace gemini

}  // namespace qv::test::sse
