/*
 * Flattens a conversation and its tools into one text prompt, and reads tool calls back out of the
 * model's plain-text reply. The prompt asks for calls as fenced JSON; extractToolCalls() gets the
 * fenced blocks from jsonBlocks(), parses each one and passes its objects to toolCall(). The
 * wording of kToolInstruction and the parsing must therefore change together. Input that does not
 * fit is skipped instead of raising an error.
 */
#include "Providers/OnDevicePrompt.h"

#include "Platform/Core/Text.h"

namespace qv::on_device_prompt {

using Json = nlohmann::ordered_json;

// buildPrompt() does not insert this text.
const std::string_view kInstructions =
    "You are Quorvane, an autonomous web-development agent running fully\n"
    "on this computer. You edit websites stored in GitHub. Propose file edits with the\n"
    "write_file tool; they are staged for the user to approve before committing.\n"
    "Be concise and precise.";

// Starts with two line breaks because it is appended straight to the last tool line.
const std::string_view kToolInstruction =
    "\n\nTo use a tool, reply with ONLY a JSON code block like:\n"
    "```json\n"
    "{\"name\": \"tool_name\", \"arguments\": { ... }}\n"
    "```\n"
    "To call several tools, use a JSON array of such objects.\n"
    "If no tool is needed, reply with plain text (no code block).";

namespace {

constexpr std::string_view kFence = "```";
constexpr std::string_view kJsonFence = "```json";

// Compact JSON; "{}" for text that is not UTF-8.
std::string compactParameters(const Json& value) {
    try {
        // dump() in its default mode throws on invalid UTF-8.
        return value.dump();
    } catch (const Json::exception&) {
        return "{}";
    }
}

// Compact JSON of an object or array; "{}" for anything else or text that is not UTF-8.
std::string compactOrEmptyObject(const Json& value) {
    if (!value.is_object() && !value.is_array()) return "{}";
    return compactParameters(value);
}

}  // namespace

// Collects entries in conversation order, adds the tool section last and joins them with blank
// lines. Messages of other roles, such as "system", leave no entry. No messages and no tools give
// an empty prompt.
std::string buildPrompt(const std::vector<LLMMessage>& messages,
                        const std::vector<ToolSpec>& tools) {
    std::vector<std::string> entries;
    for (const LLMMessage& message : messages) {
        const std::string content = message.content.value_or("");
        if (message.role == "user") {
            entries.push_back("User: " + content);
        } else if (message.role == "assistant") {
            // An assistant message that only calls tools has no text, so an empty "Assistant:"
            // line is avoided.
            if (!content.empty()) entries.push_back("Assistant: " + content);
            for (const LLMToolCall& call : message.toolCalls.value_or(std::vector<LLMToolCall>{})) {
                entries.push_back("Assistant tool call: " + call.name + " " + call.argumentsJSON);
            }
        } else if (message.role == "tool") {
            entries.push_back("Tool result (" + message.name.value_or("tool") + "): " + content);
        }
    }
    if (!tools.empty()) {
        std::string section = "Available tools:\n";
        for (std::size_t i = 0; i < tools.size(); ++i) {
            if (i > 0) section += '\n';
            section += "- " + tools[i].name + ": " + tools[i].description +
                       " Parameters: " + compactParameters(tools[i].parameters);
        }
        section += kToolInstruction;
        entries.push_back(std::move(section));
    }
    std::string prompt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) prompt += "\n\n";
        prompt += entries[i];
    }
    return prompt;
}

// Returns the trimmed contents of the fenced blocks, in reply order. Blocks marked json win;
// unmarked fences are considered only when no marked block was found.
std::vector<std::string> jsonBlocks(std::string_view reply) {
    std::vector<std::string> blocks;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = reply.find(kJsonFence, from);
        if (open == std::string_view::npos) break;
        const std::size_t start = open + kJsonFence.size();
        // The search starts after the 7-character opening mark, so the opening fence cannot match
        // as its own end. If a reply opens with the mark, then a line break, {"a":1} and another
        // line break, `start` is 7 and `close` is 16; the 9 characters between are trimmed to the
        // object.
        const std::size_t close = reply.find(kFence, start);
        // A block that is never closed, as in a reply cut short, is dropped.
        if (close == std::string_view::npos) break;
        blocks.push_back(text::trim(reply.substr(start, close - start)));
        from = close + kFence.size();
    }
    if (!blocks.empty()) return blocks;
    from = 0;
    while (true) {
        const std::size_t open = reply.find(kFence, from);
        if (open == std::string_view::npos) break;
        const std::size_t start = open + kFence.size();
        const std::size_t close = reply.find(kFence, start);
        if (close == std::string_view::npos) break;
        std::string block = text::trim(reply.substr(start, close - start));
        // Fences of any kind are found here, so the first character decides. A block tagged with
        // another language begins with that tag and is left out.
        if (block.starts_with('{') || block.starts_with('[')) blocks.push_back(std::move(block));
        // Continuing after the closing fence keeps it from being taken as the next opening one.
        from = close + kFence.size();
    }
    return blocks;
}

// Builds a call from one JSON object, or nothing when "name" is missing or not a string. Missing
// arguments, or a bare value such as 5, become "{}", while an object or array is kept as compact
// JSON.
std::optional<LLMToolCall> toolCall(const Json& object) {
    auto name = object.find("name");
    if (name == object.end() || !name->is_string()) return std::nullopt;
    auto arguments = object.find("arguments");
    std::string argumentsJSON =
        arguments == object.end() ? std::string("{}") : compactOrEmptyObject(*arguments);
    // Each call gets its own id, so two identical calls in one reply can still be told apart.
    return LLMToolCall{newToolCallID(), name->get<std::string>(), std::move(argumentsJSON)};
}

std::vector<LLMToolCall> extractToolCalls(std::string_view reply) {
    std::vector<LLMToolCall> calls;
    for (const std::string& block : jsonBlocks(reply)) {
        // With exceptions turned off, bad JSON gives a discarded value that is neither object nor
        // array, so the block is skipped and the next one is tried.
        Json json = Json::parse(block, nullptr, false);
        if (json.is_object()) {
            if (!json.contains("name")) continue;
            if (auto call = toolCall(json)) calls.push_back(std::move(*call));
        } else if (json.is_array()) {
            // Checked before any call is taken, so a mixed array adds nothing: [{"name":"a"}, 3]
            // gives no calls. An object without a usable name is skipped alone: [{"name":"a"}, {}]
            // gives one.
            bool allObjects = true;
            for (const Json& element : json) allObjects = allObjects && element.is_object();
            if (!allObjects) continue;
            for (const Json& element : json) {
                if (auto call = toolCall(element)) calls.push_back(std::move(*call));
            }
        }
    }
    return calls;
}

}  // namespace qv::on_device_prompt
