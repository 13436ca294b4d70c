/*
 * Writes a conversation to JSON and reads it back. Both fromJson overloads run one template, which
 * copies from a const document and moves out of a mutable one.
 */
#include "Models/SavedConversation.h"

#include <type_traits>

namespace qv {

Json SavedConversation::toJson() const {
    Json json = Json::object();
    json["id"] = id.str();
    // Without a site the key is left out; the reader takes a missing key and a null alike as no
    // site.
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

namespace {

// J is const Json or Json, and that constness carries through to the look-ups and the loop over
// the messages.
template <class J>
std::optional<SavedConversation> readConversation(J& json) {
    auto id = jsonUuid(json, "id");
    auto title = jsonTakeString(json, "title");
    auto updatedAt = jsonDate(json, "updatedAt");
    // The object test also guards the find below.
    if (!id || !title || !updatedAt || !json.is_object()) {
        return std::nullopt;
    }
    auto messages = json.find("messages");
    if (messages == json.end() || !messages->is_array()) {
        return std::nullopt;
    }
    // Built from its parts: a default conversation would draw a random id and read the clock.
    SavedConversation conversation{*id, std::nullopt, std::move(*title), {}, *updatedAt};
    // A site id that is present but unreadable rejects the conversation, rather than loading it as
    // one without a site.
    if (jsonIsPresent(json, "workspaceID")) {
        conversation.workspaceID = jsonUuid(json, "workspaceID");
        if (!conversation.workspaceID) {
            return std::nullopt;
        }
    }
    conversation.messages.reserve(messages->size());
    for (auto& element : *messages) {
        std::optional<ChatMessage> message;
        if constexpr (std::is_const_v<J>) {
            message = ChatMessage::fromJson(element);
        } else {
            // Elements are given up one by one, so a failure further on can leave the source
            // document partly emptied.
            message = ChatMessage::fromJson(std::move(element));
        }
        if (!message) {
            return std::nullopt;
        }
        conversation.messages.push_back(std::move(*message));
    }
    return conversation;
}

}  // namespace

std::optional<SavedConversation> SavedConversation::fromJson(const Json& json) {
    return readConversation(json);
}

// The named parameter is an lvalue here, so J becomes plain Json and the moving branch is chosen.
std::optional<SavedConversation> SavedConversation::fromJson(Json&& json) {
    return readConversation(json);
}

}  // namespace qv
