#include "Controllers/Chat/ComposerRules.h"

#include "Platform/Core/Text.h"

namespace qv {

bool ComposerRules::canSend(std::string_view draft, std::size_t attachmentCount, AgentState state) {
    const bool hasContent = !text::trim(draft).empty() || attachmentCount > 0;
    return hasContent && !isBusy(state);
}

std::string ComposerRules::textToSend(const std::string& draft, std::size_t attachmentCount) {
    if (!text::trim(draft).empty()) {
        return draft;
    }
    return attachmentCount > 1 ? "Review the attached files." : "Review the attached file.";
}

std::optional<std::string> ComposerRules::lastUserText(const std::vector<ChatMessage>& transcript) {
    for (auto it = transcript.rbegin(); it != transcript.rend(); ++it) {
        if (it->role == ChatRole::User) {
            return it->text;
        }
    }
    return std::nullopt;
}

}  // namespace qv
