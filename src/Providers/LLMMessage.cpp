/*
 * Writes a message as JSON and reads it back, nesting tool calls and images through their own
 * toJson() and fromJson(). Absent and empty stay distinct on the way: an unset field has no key,
 * while an empty text or list is written as such and read back as set. Both functions spell out
 * the keys, so a new field has to be added to each.
 */
#include "Providers/LLMMessage.h"

#include "Platform/Core/Json.h"

namespace qv {

namespace {

// A present optional must hold a string; null counts as absent.
bool readOptionalString(const Json& json, std::string_view key, std::optional<std::string>& out) {
    const Json* value = jsonMember(json, key);
    if (!value || value->is_null()) return true;
    if (!value->is_string()) return false;
    // `out` is assigned only after the checks, so on the early returns it keeps the value it came
    // with.
    out = value->get<std::string>();
    return true;
}

// Reads a list whose element type offers a static fromJson() returning an optional. An empty array
// gives a set but empty list, which differs from a missing key.
template <class T>
bool readOptionalList(const Json& json, std::string_view key, std::optional<std::vector<T>>& out) {
    const Json* value = jsonMember(json, key);
    if (!value || value->is_null()) return true;
    if (!value->is_array()) return false;
    std::vector<T> items;
    items.reserve(value->size());
    for (const Json& element : *value) {
        auto item = T::fromJson(element);
        // One bad element rejects the whole list, so a message never comes back with part of its
        // calls or images.
        if (!item) return false;
        items.push_back(std::move(*item));
    }
    out = std::move(items);
    return true;
}

}  // namespace

Json LLMMessage::toJson() const {
    Json json = Json::object();
    json["role"] = role;
    if (content) json["content"] = *content;
    if (toolCalls) {
        Json list = Json::array();
        for (const auto& call : *toolCalls) list.push_back(call.toJson());
        json["toolCalls"] = std::move(list);
    }
    if (toolCallID) json["toolCallID"] = *toolCallID;
    if (name) json["name"] = *name;
    if (images) {
        Json list = Json::array();
        for (const auto& image : *images) list.push_back(image.toJson());
        json["images"] = std::move(list);
    }
    if (reasoning) json["reasoning"] = *reasoning;
    if (reasoningSignature) json["reasoningSignature"] = *reasoningSignature;
    if (reasoningRedactedData) json["reasoningRedactedData"] = *reasoningRedactedData;
    return json;
}

std::optional<LLMMessage> LLMMessage::fromJson(const Json& json) {
    std::optional<std::string> role = jsonString(json, "role");
    if (!role) return std::nullopt;
    LLMMessage message;
    message.role = *role;
    // The chain stops at the first field that fails; the partly filled message is then discarded.
    bool ok = readOptionalString(json, "content", message.content) &&
              readOptionalList(json, "toolCalls", message.toolCalls) &&
              readOptionalString(json, "toolCallID", message.toolCallID) &&
              readOptionalString(json, "name", message.name) &&
              readOptionalList(json, "images", message.images) &&
              readOptionalString(json, "reasoning", message.reasoning) &&
              readOptionalString(json, "reasoningSignature", message.reasoningSignature) &&
              readOptionalString(json, "reasoningRedactedData", message.reasoningRedactedData);
    if (!ok) return std::nullopt;
    return message;
}

}  // namespace qv
