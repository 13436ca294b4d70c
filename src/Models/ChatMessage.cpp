#include "Models/ChatMessage.h"

#include "Models/JsonFields.h"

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
    if (reasoning) {
        json["reasoning"] = *reasoning;
    }
    json["date"] = toReferenceSeconds(date);
    return json;
}

namespace {

template <class T>
bool readList(const Json& object, std::string_view key, std::vector<T>& out) {
    const Json* list = json_fields::find(object, key);
    if (list == nullptr || !list->is_array()) {
        return false;
    }
    out.reserve(list->size());
    for (const Json& element : *list) {
        std::optional<T> value = T::fromJson(element);
        if (!value) {
            return false;
        }
        out.push_back(std::move(*value));
    }
    return true;
}

}  // namespace

std::optional<ChatMessage> ChatMessage::fromJson(const Json& json) {
    namespace f = json_fields;
    auto id = f::uuid(json, "id");
    auto roleText = f::string(json, "role");
    auto text = f::string(json, "text");
    auto date = f::date(json, "date");
    if (!id || !roleText || !text || !date) {
        return std::nullopt;
    }
    auto role = chatRoleFromRawValue(*roleText);
    if (!role) {
        return std::nullopt;
    }
    ChatMessage message;
    message.id = *id;
    message.role = *role;
    message.text = std::move(*text);
    message.date = *date;
    if (!readList(json, "toolEvents", message.toolEvents) ||
        !readList(json, "attachments", message.attachments)) {
        return std::nullopt;
    }
    if (f::isPresent(json, "reasoning")) {
        message.reasoning = f::string(json, "reasoning");
        if (!message.reasoning) {
            return std::nullopt;
        }
    }
    return message;
}

}  // namespace qv
