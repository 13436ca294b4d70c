#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ChatMetrics.h"

namespace qv {

class MessageBubble;
class TypingIndicator;

// The bottom of the transcript while a run is busy: the typing indicator until the answer (or
// its reasoning) starts streaming, then the answer's bubble growing in place.
class LiveAnswerSlot : public Gtk::Box {
public:
    explicit LiveAnswerSlot(std::shared_ptr<ChatController> controller);
    ~LiveAnswerSlot() override;

    // Follows the controller's run state and live answer.
    void update();
    void setMetrics(ChatPaneMetrics metrics);

    // The streamed answer's bubble, handed over for the message it became, with the widget that
    // holds it in the slot; the caller owns a reference to `holder` and lets go of it once the
    // holder is placed. None unless `message` is a finished answer and a bubble streamed.
    struct Handover {
        MessageBubble* bubble = nullptr;
        Gtk::Widget* holder = nullptr;
    };
    std::optional<Handover> handOver(const ChatMessage& message);

    MessageBubble* streamingBubble() { return streaming_; }
    TypingIndicator* typingIndicator() { return typing_; }

private:
    std::shared_ptr<ChatController> controller_;
    ChatPaneMetrics metrics_;
    MessageBubble* streaming_ = nullptr;
    Gtk::Widget* streamingHolder_ = nullptr;
    TypingIndicator* typing_ = nullptr;
    Gtk::Widget* typingHolder_ = nullptr;
};

}  // namespace qv
