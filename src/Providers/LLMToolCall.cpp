#include "Providers/LLMToolCall.h"

#include "Platform/Core/Uuid.h"

namespace qv {

std::string newToolCallID() { return Uuid::generate().str(); }

}  // namespace qv
