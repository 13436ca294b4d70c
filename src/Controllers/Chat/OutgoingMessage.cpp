/*
 * Tracks one message from begin to settle; a refusal hands it back and keeps its text for
 * retryText, while an acceptance drops any earlier refused text.
 */
#include "Controllers/Chat/OutgoingMessage.h"

#include <utility>

#include "Controllers/Chat/ComposerRules.h"

namespace qv {

void OutgoingMessage::begin(Sent sent) {
    inFlight_ = std::move(sent);
    sending_ = true;
}

std::optional<OutgoingMessage::Sent> OutgoingMessage::settle(bool accepted) {
    sending_ = false;
    std::optional<Sent> sent = std::move(inFlight_);
    // Moving from an optional leaves it engaged, so it must be emptied explicitly.
    inFlight_.reset();
    if (accepted) {
        refused_.reset();
        return std::nullopt;
    }
    if (sent) refused_ = sent->text;
    return sent;
}

std::optional<std::string> OutgoingMessage::retryText(
    const std::vector<ChatMessage>& transcript) const {
    return refused_ ? refused_ : composer_rules::lastUserText(transcript);
}

}  // namespace qv
