/*
 * Writes a transcript message to JSON and reads it back, leaving nested tool events and
 * attachments to their own types. Both fromJson() overloads share readMessage(), which checks the
 * scalar fields first and then the two lists, so a bad id or role is refused before any attachment
 * is decoded.
 */
#include "Models/ChatMessage.h"

#include <type_traits>

namespace qv {

Json ChatMessage::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    json["role"] = rawValue(role);
    json["text"] = text;
    Json events = Json::array();
    for (const ToolEvent& event : toolEvents) {
        events.push_back(event.toJson());
    }
    json["toolEvents"] = std::move(events);
    Json files = Json::array();
    for (const Attachment& attachment : attachments) {
        files.push_back(attachment.toJson());
    }
    json["attachments"] = std::move(files);
    // Leaving the key out is what keeps absent reasoning distinct from an empty text.
    if (reasoning) {
        json["reasoning"] = *reasoning;
    }
    json["date"] = toReferenceSeconds(date);
    return json;
}

namespace {

// An empty array is valid, but a missing key is not. On failure `out` may hold the elements read
// so far, so the caller must discard it.
template <class T, class J>
bool readList(J& object, std::string_view key, std::vector<T>& out) {
    if (!object.is_object()) {
        return false;
    }
    auto list = object.find(std::string(key));
    if (list == object.end() || !list->is_array()) {
        return false;
    }
    out.reserve(list->size());
    for (auto& element : *list) {
        std::optional<T> value;
        // Elements of a const document are read in place; otherwise each is handed over as an
        // rvalue, which selects the overload that takes its texts.
        if constexpr (std::is_const_v<J>) {
            value = T::fromJson(element);
        } else {
            value = T::fromJson(std::move(element));
        }
        if (!value) {
            return false;
        }
        out.push_back(std::move(*value));
    }
    return true;
}

template <class J>
std::optional<ChatMessage> readMessage(J& json) {
    auto id = jsonUuid(json, "id");
    auto roleText = jsonString(json, "role");
    auto text = jsonTakeString(json, "text");
    auto date = jsonDate(json, "date");
    if (!id || !roleText || !text || !date) {
        return std::nullopt;
    }
    auto role = chatRoleFromRawValue(*roleText);
    if (!role) {
        return std::nullopt;
    }
    // Built from its parts: a default message would draw a random id and read the clock.
    ChatMessage message{*id, *role, std::move(*text), {}, {}, std::nullopt, *date};
    if (!readList(json, "toolEvents", message.toolEvents) ||
        !readList(json, "attachments", message.attachments)) {
        return std::nullopt;
    }
    // Reasoning that is present but not a string rejects the whole message instead of being
    // dropped.
    if (jsonIsPresent(json, "reasoning")) {
        message.reasoning = jsonTakeString(json, "reasoning");
        if (!message.reasoning) {
            return std::nullopt;
        }
    }
    return message;
}

}  // namespace

std::optional<ChatMessage> ChatMessage::fromJson(const Json& json) { return readMessage(json); }

std::optional<ChatMessage> ChatMessage::fromJson(Json&& json) { return readMessage(json); }

}  // namespace qv
