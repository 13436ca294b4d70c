#pragma once

#include <string>
#include <utility>

#include "Models/ChatMessage.h"
#include "Models/ChatRole.h"

namespace qv::test {

// A message of `role` saying `text`, everything else as a new message has it.
inline ChatMessage message(ChatRole role, std::string text) {
    ChatMessage m;
    m.role = role;
    m.text = std::move(text);
    return m;
}

}  // namespace qv::test
