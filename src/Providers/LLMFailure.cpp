/*
 * Answers questions about a failed call from whichever of the two error types the variant holds.
 */
#include "Providers/LLMFailure.h"

namespace qv {

bool LLMFailure::isCancelled() const {
    const Error* e = error();
    return e && e->code == ErrorCode::Cancelled;
}

std::string LLMFailure::message() const {
    if (const LLMError* e = llmError()) return e->message();
    // With no LLMError in the variant, the pointer is to an Error.
    const Error& e = *error();
    std::string text(userMessage(e.code));
    if (!e.detail.empty()) text += " (" + e.detail + ")";
    return text;
}

}  // namespace qv
