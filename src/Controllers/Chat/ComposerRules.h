#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/AgentState.h"
#include "Models/ChatMessage.h"

namespace qv {

// What the composer may send and what it sends.
namespace composer_rules {

inline constexpr std::size_t kMaxAttachments = 5;

// Something to send (text beyond white space, or a file) and an engine that is not busy.
bool canSend(std::string_view draft, std::size_t attachmentCount, AgentState state);
// The draft exactly as typed when it holds text; otherwise the request to review the files.
std::string textToSend(const std::string& draft, std::size_t attachmentCount);
// The text of the newest user message, the one a retry sends again.
std::optional<std::string> lastUserText(const std::vector<ChatMessage>& transcript);

}  // namespace composer_rules

}  // namespace qv
