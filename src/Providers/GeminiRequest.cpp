/*
 * Translates the neutral message list into a generate-content body and builds the address path of
 * a call. body() turns messages into lists of parts that TurnGrouper collects, with system text
 * kept apart and the assistant role renamed to "model". Thinking, system text and tools are added
 * afterwards, and only where they apply. path() is independent of body() and guards the address
 * against unusual model names.
 */
#include "Providers/GeminiRequest.h"

#include "Platform/Core/GObjectPtr.h"
#include "Providers/ModelReasoningSupport.h"
#include "Providers/TurnGrouper.h"

#include <glib.h>

namespace qv::gemini_request {

using Json = nlohmann::ordered_json;

namespace {

// Only objects and arrays count as JSON here. For broken text, or a bare value such as 42, the
// caller's fallback is returned, so nothing is thrown.
Json readJsonOr(const std::string& text, Json fallback) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_object() || value.is_array()) return value;
    return fallback;
}

}  // namespace

Json body(const std::vector<LLMMessage>& messages, const std::vector<ToolSpec>& tools,
          std::string_view model) {
    TurnGrouper turns("parts");
    for (const LLMMessage& message : messages) {
        const std::string content = message.content.value_or("");
        if (message.role == "system") {
            turns.addSystem(content);
        } else if (message.role == "user") {
            Json parts = Json::array();
            if (!content.empty()) parts.push_back(Json{{"text", content}});
            for (const LLMImage& image : message.images.value_or(std::vector<LLMImage>{})) {
                parts.push_back(Json{
                    {"inlineData", Json{{"mimeType", image.mimeType}, {"data", image.base64}}}});
            }
            turns.addTurn("user", std::move(parts));
        } else if (message.role == "assistant") {
            Json parts = Json::array();
            const std::string reasoning = message.reasoning.value_or("");
            // Earlier reasoning goes back marked as a thought and ahead of the answer; without the
            // mark it would read as visible text.
            if (!reasoning.empty()) parts.push_back(Json{{"text", reasoning}, {"thought", true}});
            if (!content.empty()) parts.push_back(Json{{"text", content}});
            for (const LLMToolCall& call : message.toolCalls.value_or(std::vector<LLMToolCall>{})) {
                Json part{{"functionCall",
                           Json{{"name", call.name},
                                {"args", readJsonOr(call.argumentsJSON, Json::object())}}}};
                // Thinking models refuse a later request whose function call lost its signature.
                if (call.thoughtSignature) part["thoughtSignature"] = *call.thoughtSignature;
                parts.push_back(std::move(part));
            }
            turns.addTurn("model", std::move(parts));
        } else if (message.role == "tool") {
            // The protocol wants an object as response, so the output is wrapped under "result". A
            // content of {"a":1} becomes {"result":{"a":1}}, while plain text such as done stays a
            // string: {"result":"done"}. The result refers to its call by function name.
            turns.addToolResult(
                Json{{"functionResponse",
                      Json{{"name", message.name.value_or("")},
                           {"response", Json{{"result", readJsonOr(content, Json(content))}}}}}});
        }
    }

    Json body = Json::object();
    body["contents"] = turns.takeTurns();
    if (!turns.system().empty()) {
        body["systemInstruction"] = Json{{"parts", Json::array({Json{{"text", turns.system()}}})}};
    }
    if (model_reasoning_support::gemini(model)) {
        // Without this setting the service thinks but does not return its thoughts, and the
        // readers would have no reasoning to show.
        body["generationConfig"] = Json{{"thinkingConfig", Json{{"includeThoughts", true}}}};
    }
    if (!tools.empty()) {
        Json declarations = Json::array();
        for (const ToolSpec& tool : tools) {
            declarations.push_back(Json{{"name", tool.name},
                                        {"description", tool.description},
                                        {"parameters", tool.parameters}});
        }
        // All functions share one entry of the tools list.
        body["tools"] = Json::array({Json{{"functionDeclarations", std::move(declarations)}}});
    }
    return body;
}

// With no extra characters allowed and UTF-8 not allowed either, reserved and non-ASCII characters
// are escaped: "a/b?c" becomes "a%2Fb%3Fc", while "gemini-2.5-pro" stays as it is. The copy into a
// std::string supplies the terminating null that a string_view does not promise.
std::string path(std::string_view model, std::string_view method) {
    // A model name from settings or the local bridge must not add path segments or a query.
    return "/v1beta/models/" +
           gobj::takeString(g_uri_escape_string(std::string(model).c_str(), nullptr, FALSE)) + ":" +
           std::string(method);
}

}  // namespace qv::gemini_request
