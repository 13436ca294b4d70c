#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "Controllers/Chat/ChatMetrics.h"
#include "Models/ChatMessage.h"

namespace qv {

class LiveToolActivity;
class LongText;
class ProviderAvatar;
class ReasoningDisclosure;
class RowLayout;
class StreamingCaret;

// One transcript entry: the user's requests on the trailing side in an accent bubble, every
// other role on the leading side beside the provider's avatar, each with its tool activity,
// reasoning and attached files. Updated in place, so a streaming answer keeps its widgets.
class MessageBubble : public Gtk::Box {
public:
    // `providerID` is the avatar's provider; user messages have none.
    MessageBubble(const ChatMessage& message, bool streaming,
                  std::optional<ChatPaneMetrics> metrics, std::optional<std::string> providerID);
    ~MessageBubble() override;

    void update(const ChatMessage& message, bool streaming);
    void setMetrics(std::optional<ChatPaneMetrics> metrics);

    const ChatMessage& message() const { return message_; }
    bool streaming() const { return streaming_; }
    bool isUser() const { return message_.role == ChatRole::User; }

    // Pieces, present only when the message has them.
    LiveToolActivity* toolActivity() { return tools_.get(); }
    ReasoningDisclosure* reasoning() { return reasoning_.get(); }
    Gtk::Box* attachmentSummary() { return attachments_.get(); }
    Gtk::Box* textBubble() { return textBubble_.get(); }
    LongText* text() { return text_.get(); }
    bool showsCaret() const;
    bool showsAvatar() const { return avatar_ != nullptr; }
    double columnCap() const;

private:
    void rebuildAttachments();
    void applyCaps();

    ChatMessage message_;
    bool streaming_ = false;
    std::optional<ChatPaneMetrics> metrics_;
    std::unique_ptr<ProviderAvatar> avatar_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 8};
    std::unique_ptr<RowLayout> row_;
    std::unique_ptr<LiveToolActivity> tools_;
    std::unique_ptr<ReasoningDisclosure> reasoning_;
    std::unique_ptr<Gtk::Box> attachments_;
    std::unique_ptr<Gtk::Box> textBubble_;
    std::unique_ptr<LongText> text_;
    std::unique_ptr<StreamingCaret> caret_;
    std::unique_ptr<RowLayout> textRow_;
    std::unique_ptr<RowLayout> bubbleRow_;
};

}  // namespace qv
