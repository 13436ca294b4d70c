/*
 * Writes the JSON body and the headers of a chat-completions request. The body has two makers that
 * must agree: `body` builds a document, while `encodedBody` writes the messages straight into
 * text. Both take the members around the messages from `opening` and `addClosing`, in the same
 * order. A change to `messageJSON` therefore needs the same change in `appendMessage`, member
 * order included, since the ordered JSON type keeps insertion order.
 */
#include "Providers/OpenAIRequest.h"

#include "Platform/Core/Json.h"
#include "Platform/Core/Text.h"
#include "Providers/ModelReasoningSupport.h"

#include <glib.h>

namespace qv::openai_request {

using Json = nlohmann::ordered_json;

Json messageJSON(const LLMMessage& message) {
    Json json = Json::object();
    json["role"] = message.role;
    // Absent content is sent as an empty string, not null or a missing key, as for an assistant
    // message that holds only tool calls.
    const std::string content = message.content.value_or("");
    // Images are sent for the user role only; on a message of another role they are ignored and
    // the content stays plain text.
    if (message.role == "user" && message.images && !message.images->empty()) {
        // `Json::array` keeps the list a list even with one part in it. The text part comes first
        // and is present even when the text is empty.
        Json parts = Json::array({Json{{"type", "text"}, {"text", content}}});
        for (const LLMImage& image : *message.images) {
            parts.push_back(Json{{"type", "image_url"},
                                 {"image_url", Json{{"url", "data:" + image.mimeType + ";base64," +
                                                                image.base64}}}});
        }
        json["content"] = std::move(parts);
    } else {
        json["content"] = content;
    }
    if (message.toolCalls && !message.toolCalls->empty()) {
        Json calls = Json::array();
        for (const LLMToolCall& call : *message.toolCalls) {
            // The arguments stay JSON text inside a string, as the protocol has them; they are not
            // parsed into a nested object.
            calls.push_back(
                Json{{"id", call.id},
                     {"type", "function"},
                     {"function", Json{{"name", call.name}, {"arguments", call.argumentsJSON}}}});
        }
        json["tool_calls"] = std::move(calls);
    }
    if (message.toolCallID) json["tool_call_id"] = *message.toolCallID;
    if (message.name) json["name"] = *message.name;
    // Reasoning goes back trimmed, and reasoning of blanks alone adds no key.
    if (message.reasoning) {
        std::string trimmed = text::trim(*message.reasoning);
        if (!trimmed.empty()) json["reasoning_content"] = std::move(trimmed);
    }
    return json;
}

void applyThinkingIfSupported(Json& body, std::string_view model) {
    if (!model_reasoning_support::openAICompatible(model)) return;
    // Matching ignores case: "O3-mini" gets a medium effort, provided the support check above
    // accepts it. "deepseek" may stand anywhere in the name, while the o-names must begin it. A
    // supported model that matches neither leaves the body as it was.
    const std::string name = text::toLower(model);
    if (name.starts_with("o1") || name.starts_with("o3") || name.starts_with("o4")) {
        if (!body.contains("reasoning_effort")) body["reasoning_effort"] = "medium";
        return;
    }
    if (name.find("deepseek") != std::string::npos && !body.contains("thinking")) {
        body["thinking"] = Json{{"type", "enabled"}};
    }
}

namespace {

// messageJSON(message)'s text, written directly: the request carries the whole conversation at
// every turn, and a document per message cost several times the text itself.
void appendMessage(std::string& out, const LLMMessage& message) {
    // The key is written without escaping, so it must be a plain literal; the value is escaped.
    // The caller writes the comma between members.
    auto member = [&out](std::string_view key, std::string_view value) {
        out += '"';
        out += key;
        out += "\":";
        appendJsonString(out, value);
    };
    out += '{';
    member("role", message.role);
    out += ',';
    const std::string_view content =
        message.content ? std::string_view(*message.content) : std::string_view();
    if (message.role == "user" && message.images && !message.images->empty()) {
        out += R"("content":[{"type":"text","text":)";
        appendJsonString(out, content);
        out += '}';
        // The text part is always written before the images, so each image can begin with a comma
        // without a first-element check.
        for (const LLMImage& image : *message.images) {
            out += R"(,{"type":"image_url","image_url":{"url":)";
            appendJsonString(out, "data:" + image.mimeType + ";base64," + image.base64);
            out += "}}";
        }
        out += ']';
    } else {
        member("content", content);
    }
    if (message.toolCalls && !message.toolCalls->empty()) {
        out += R"(,"tool_calls":[)";
        bool first = true;
        for (const LLMToolCall& call : *message.toolCalls) {
            if (!first) out += ',';
            first = false;
            out += '{';
            member("id", call.id);
            out += R"(,"type":"function","function":{)";
            member("name", call.name);
            out += ',';
            member("arguments", call.argumentsJSON);
            out += "}}";
        }
        out += ']';
    }
    if (message.toolCallID) {
        out += ',';
        member("tool_call_id", *message.toolCallID);
    }
    if (message.name) {
        out += ',';
        member("name", *message.name);
    }
    if (message.reasoning) {
        const std::string trimmed = text::trim(*message.reasoning);
        if (!trimmed.empty()) {
            out += ',';
            member("reasoning_content", trimmed);
        }
    }
    out += '}';
}

// The members before the messages.
Json opening(std::string_view model) {
    // Must never be empty: `encodedBody` cuts the closing brace off this text and continues with a
    // comma.
    Json head = Json::object();
    head["model"] = model;
    head["stream"] = true;
    head["stream_options"] = Json{{"include_usage", true}};
    return head;
}

// The members after the messages, added to `body`.
void addClosing(Json& body, const std::vector<ToolSpec>& tools, std::string_view model) {
    applyThinkingIfSupported(body, model);
    // Without tools the key is left out altogether, not sent as an empty list.
    if (!tools.empty()) {
        Json specs = Json::array();
        for (const ToolSpec& tool : tools) {
            specs.push_back(Json{{"type", "function"},
                                 {"function", Json{{"name", tool.name},
                                                   {"description", tool.description},
                                                   {"parameters", tool.parameters}}}});
        }
        body["tools"] = std::move(specs);
    }
}

}  // namespace

Json body(const std::vector<LLMMessage>& messages, const std::vector<ToolSpec>& tools,
          std::string_view model) {
    Json body = opening(model);
    Json list = Json::array();
    for (const LLMMessage& message : messages) list.push_back(messageJSON(message));
    body["messages"] = std::move(list);
    addClosing(body, tools, model);
    return body;
}

std::string encodedBody(const std::vector<LLMMessage>& messages, const std::vector<ToolSpec>& tools,
                        std::string_view model) {
    std::string out = dumpJson(opening(model));
    // Drops the closing brace, so that the messages and the closing members can still join the
    // same object.
    out.pop_back();
    // Only a reservation: images, tool calls and escapes are not counted, and the string grows if
    // they need more. Messages of 100 and 36 bytes reserve the head plus 64 + 164 + 100 = 328
    // bytes.
    size_t estimate = out.size() + 64;
    for (const LLMMessage& message : messages) {
        estimate += (message.content ? message.content->size() : 0) + 64;
    }
    out.reserve(estimate);
    out += ",\"messages\":[";
    for (size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) out += ',';
        appendMessage(out, messages[i]);
    }
    out += ']';
    Json closing = Json::object();
    // Starting from an empty object gives the same result as in `body`, because the opening holds
    // neither of the keys that the thinking option checks for.
    addClosing(closing, tools, model);
    std::string rest = dumpJson(closing);
    // "{}" closes the object as it is; otherwise its members follow the messages.
    if (rest.size() > 2) {
        out += ',';
        // Copies from index 1, which skips the opening brace and keeps the final one: {"tools":[]}
        // would add "tools":[]} after the comma and so end the whole request.
        out.append(rest, 1);
    } else {
        out += '}';
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> headers(
    std::string_view apiKey, const std::map<std::string, std::string>& extraHeaders) {
    std::vector<std::pair<std::string, std::string>> result = {
        {"Authorization", "Bearer " + std::string(apiKey)},
        {"Content-Type", "application/json"},
        {"Accept", "text/event-stream"},
    };
    for (const auto& [name, value] : extraHeaders) {
        bool replaced = false;
        for (auto& header : result) {
            // The extra header takes the default's place in the list with its own spelling, so
            // "authorization" replaces "Authorization" and just one is sent. Extras added earlier
            // are compared too: of "X-A" and "x-a", the map gives "x-a" later, and it wins.
            if (g_ascii_strcasecmp(header.first.c_str(), name.c_str()) == 0) {
                header = {name, value};
                replaced = true;
            }
        }
        if (!replaced) result.emplace_back(name, value);
    }
    return result;
}

}  // namespace qv::openai_request
