#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Models/Attachment.h"
#include "Models/ChatRole.h"
#include "Models/ToolEvent.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One entry of a conversation transcript.
struct ChatMessage {
    Uuid id = Uuid::generate();
    ChatRole role = ChatRole::User;
    std::string text;
    std::vector<ToolEvent> toolEvents;
    std::vector<Attachment> attachments;
    // Absent when the model gave no reasoning; an empty text is kept and written as "".
    std::optional<std::string> reasoning;
    Date date = now();

    bool operator==(const ChatMessage&) const = default;

    Json toJson() const;
    // Strict: every key but "reasoning" present with its type; one unreadable tool event or
    // attachment makes the message unreadable.
    static std::optional<ChatMessage> fromJson(const Json& json);
    // The same, taking the texts out of a document that is dropped afterwards.
    static std::optional<ChatMessage> fromJson(Json&& json);
};

}  // namespace qv
