#include "Views/Chat/LiveAnswerSlot.h"

#include <utility>

#include "DesignSystem/Components/QVAppear.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/TypingIndicator.h"

namespace qv {

LiveAnswerSlot::LiveAnswerSlot(std::shared_ptr<ChatController> controller)
    : Gtk::Box(Gtk::Orientation::VERTICAL), controller_(std::move(controller)) {}

LiveAnswerSlot::~LiveAnswerSlot() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
}

void LiveAnswerSlot::update() {
    const bool busy = isBusy(controller_->state());
    const std::string& answer = controller_->liveAnswer();
    const std::string& reasoning = controller_->liveReasoning();
    const bool streaming = busy && (!answer.empty() || !reasoning.empty());
    const bool typing = busy && !streaming;

    if (streaming) {
        ChatMessage live;
        live.role = ChatRole::Assistant;
        live.text = answer;
        if (!reasoning.empty()) live.reasoning = reasoning;
        if (!streaming_) {
            streaming_ =
                Gtk::make_managed<MessageBubble>(live, true, metrics_, controller_->providerID());
            streamingHolder_ = qvAppear(*streaming_, 0);
            append(*streamingHolder_);
        } else {
            // The same bubble grows in place; only the paragraph that changed is laid out again.
            live.id = streaming_->message().id;
            live.date = streaming_->message().date;
            streaming_->update(live, true);
        }
    } else if (streaming_) {
        remove(*streamingHolder_);
        streaming_ = nullptr;
        streamingHolder_ = nullptr;
    }

    if (typing && !typing_) {
        typing_ = Gtk::make_managed<TypingIndicator>(controller_->providerID());
        typingHolder_ = qvAppear(*typing_, 0);
        append(*typingHolder_);
    } else if (!typing && typing_) {
        remove(*typingHolder_);
        typing_ = nullptr;
        typingHolder_ = nullptr;
    }
    set_visible(streaming_ != nullptr || typing_ != nullptr);
}

void LiveAnswerSlot::setMetrics(ChatPaneMetrics metrics) {
    if (metrics == metrics_) return;
    metrics_ = metrics;
    if (streaming_) streaming_->setMetrics(metrics_);
}

std::optional<LiveAnswerSlot::Handover> LiveAnswerSlot::handOver(const ChatMessage& message) {
    // A finished answer joins the transcript just before its live stream is cleared. Laying out
    // a long answer afresh takes hundreds of milliseconds; the bubble that streamed it already
    // holds every paragraph.
    if (!streaming_ || message.role != ChatRole::Assistant || message.text.empty()) {
        return std::nullopt;
    }
    Handover handover{streaming_, streamingHolder_};
    // Kept alive between the two parents.
    handover.holder->reference();
    remove(*handover.holder);
    streaming_ = nullptr;
    streamingHolder_ = nullptr;
    handover.bubble->update(message, false);
    return handover;
}

}  // namespace qv
