#include "Models/SavedConversation.h"

#include "Models/JsonFields.h"

namespace qv {

Json SavedConversation::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    if (workspaceID) {
        json["workspaceID"] = workspaceID->str();
    }
    json["title"] = title;
    Json list = Json::array();
    for (const ChatMessage& message : messages) {
        list.push_back(message.toJson());
    }
    json["messages"] = std::move(list);
    json["updatedAt"] = toReferenceSeconds(updatedAt);
    return json;
}

std::optional<SavedConversation> SavedConversation::fromJson(const Json& json) {
    namespace f = json_fields;
    auto id = f::uuid(json, "id");
    auto title = f::string(json, "title");
    auto updatedAt = f::date(json, "updatedAt");
    const Json* messages = f::find(json, "messages");
    if (!id || !title || !updatedAt || messages == nullptr || !messages->is_array()) {
        return std::nullopt;
    }
    SavedConversation conversation;
    conversation.id = *id;
    conversation.title = std::move(*title);
    conversation.updatedAt = *updatedAt;
    if (f::isPresent(json, "workspaceID")) {
        conversation.workspaceID = f::uuid(json, "workspaceID");
        if (!conversation.workspaceID) {
            return std::nullopt;
        }
    }
    conversation.messages.reserve(messages->size());
    for (const Json& element : *messages) {
        auto message = ChatMessage::fromJson(element);
        if (!message) {
            return std::nullopt;
        }
        conversation.messages.push_back(std::move(*message));
    }
    return conversation;
}

}  // namespace qv
