/*
 * Maps each chat role to a fixed lowercase text and back; the reverse lookup compares against
 * rawValue(), so both directions share one set of spellings.
 */
#include "Models/ChatRole.h"

namespace qv {

std::string_view rawValue(ChatRole value) {
    switch (value) {
        case ChatRole::User:
            return "user";
        case ChatRole::Assistant:
            return "assistant";
        case ChatRole::System:
            return "system";
        case ChatRole::Tool:
            return "tool";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<ChatRole> chatRoleFromRawValue(std::string_view text) {
    for (ChatRole value : kAllChatRoles) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
