#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Models/ChatMessage.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One stored conversation with the agent. Identified by `id` in lists.
struct SavedConversation {
    Uuid id = Uuid::generate();
    // The site it belongs to; absent for a conversation held without a site.
    std::optional<Uuid> workspaceID;
    std::string title;
    std::vector<ChatMessage> messages;
    Date updatedAt = now();

    bool operator==(const SavedConversation&) const = default;

    Json toJson() const;
    // Strict: one unreadable message makes the conversation unreadable.
    static std::optional<SavedConversation> fromJson(const Json& json);
    // The same, taking the texts out of a document that is dropped afterwards.
    static std::optional<SavedConversation> fromJson(Json&& json);
};

// Conversations are shared and never changed once in the list: a change replaces the entry
// with a new object, so a reference stays valid and unchanged for as long as it is held.
using ConversationRef = std::shared_ptr<const SavedConversation>;

}  // namespace qv
