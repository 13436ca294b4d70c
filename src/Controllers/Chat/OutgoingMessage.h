#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Models/Attachment.h"
#include "Models/ChatMessage.h"

namespace qv {

// A message handed to the engine until its acceptance comes back, and the text of the last one
// refused: what a retry sends until the error goes away.
class OutgoingMessage {
public:
    // What went out, to put back should the engine refuse it.
    struct Sent {
        std::string draft;
        std::string text;
        std::vector<Attachment> attachments;
        bool operator==(const Sent&) const = default;
    };

    void begin(Sent sent);
    bool sending() const { return sending_; }
    // The engine answered. Gives back a refused message, which is what a retry sends from now.
    std::optional<Sent> settle(bool accepted);
    // The error went away: a retry sends the last message of the transcript again.
    void forgetRefused() { refused_.reset(); }
    const std::optional<std::string>& refusedText() const { return refused_; }
    // What a retry sends: the refused text, else the last text the user sent.
    std::optional<std::string> retryText(const std::vector<ChatMessage>& transcript) const;

private:
    std::optional<Sent> inFlight_;
    bool sending_ = false;
    std::optional<std::string> refused_;
};

}  // namespace qv
