/*
 * Decides whether the composer may send, what text goes out and what a retry repeats; these are
 * pure functions of their arguments.
 */
#include "Controllers/Chat/ComposerRules.h"

#include "Platform/Core/Text.h"

namespace qv {

bool composer_rules::canSend(std::string_view draft, std::size_t attachmentCount,
                             AgentState state) {
    const bool hasContent = !text::trim(draft).empty() || attachmentCount > 0;
    return hasContent && !isBusy(state);
}

std::string composer_rules::textToSend(const std::string& draft, std::size_t attachmentCount) {
    if (!text::trim(draft).empty()) {
        // Trimming serves only the test, so leading and trailing white space is sent too.
        return draft;
    }
    return attachmentCount > 1 ? "Review the attached files." : "Review the attached file.";
}

std::optional<std::string> composer_rules::lastUserText(
    const std::vector<ChatMessage>& transcript) {
    // Walks from the end, skipping newer messages of other roles.
    for (auto it = transcript.rbegin(); it != transcript.rend(); ++it) {
        if (it->role == ChatRole::User) {
            return it->text;
        }
    }
    return std::nullopt;
}

}  // namespace qv
