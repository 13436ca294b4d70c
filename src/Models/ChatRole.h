#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

enum class ChatRole {
    User,
    Assistant,
    System,
    Tool,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllChatRoles{
    ChatRole::User,
    ChatRole::Assistant,
    ChatRole::System,
    ChatRole::Tool,
};

std::string_view rawValue(ChatRole value);

// Matches the raw value exactly, case included.
std::optional<ChatRole> chatRoleFromRawValue(std::string_view text);

}  // namespace qv
