/*
 * Shows one chat message as a column of tool activity, reasoning, attachments and text, and
 * changes it in place while an answer streams. The constructor builds the frame and then calls
 * update() against a blank stored message, so the first build and later changes share one path.
 * update() compares the new message with the stored one, creates, refreshes or removes each piece,
 * and applies the width caps last. Pieces are owned by smart pointers but parented in the column,
 * so each is removed from there before it is released.
 */
#include "Views/Chat/MessageBubble.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/ProviderAvatar.h"
#include "DesignSystem/Components/StreamingCaret.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Chat/LiveToolActivity.h"
#include "Views/Chat/ReasoningDisclosure.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

namespace {

// The text bubble's padding on each side.
constexpr double kBubblePadding = 12;

// The row is managed, so the box it is appended to takes it over. The icon follows the MIME type's
// prefix: "image/png" gets the photo, "application/pdf" the document.
Gtk::Box* attachmentRow(const Attachment& attachment) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    row->add_css_class("qv-attachment-capsule");
    row->set_halign(Gtk::Align::START);
    row->append(
        *SymbolIcon::image(attachment.mimeType.starts_with("image/") ? "photo" : "doc.text", 11));
    row->append(
        label(text::makeValidUtf8(attachment.filename) + " \u00B7 " + attachment.byteLabel(),
              {.ellipsize = Pango::EllipsizeMode::END, .singleLine = true}));
    return row;
}

}  // namespace

MessageBubble::MessageBubble(const ChatMessage& message, bool streaming,
                             std::optional<ChatPaneMetrics> metrics,
                             std::optional<std::string> providerID)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      message_(message),
      streaming_(streaming),
      metrics_(metrics) {
    add_css_class("qv-message-row");
    const bool user = isUser();
    if (!user) {
        avatar_ =
            std::make_unique<ProviderAvatar>(28, std::move(providerID), false, AgentState::Idle);
        avatar_->set_valign(Gtk::Align::START);
    }
    column_.add_css_class("qv-message-column");
    RowLayout::Options options;
    options.spacing = user ? 0 : 8;
    options.fill = !user;
    options.endAligned = user;
    // For a user's message `avatar_` is null and the column stands alone at the end side;
    // otherwise it fills the width beside the avatar.
    row_ = std::make_unique<RowLayout>(avatar_.get(), column_, nullptr, options);
    append(*row_);
    if (user) add_css_class("qv-user");

    ChatMessage initial = message_;
    // Force every piece to be built by the first update.
    message_ = ChatMessage{};
    // Id and role are put back first, because update() asks which side the message is on before it
    // stores the new one.
    message_.id = initial.id;
    message_.role = initial.role;
    update(initial, streaming);
}

// Takes the widgets apart from the inside out: the text row leaves its bubble first, then the
// column is emptied.
MessageBubble::~MessageBubble() {
    if (textRow_ && textBubble_) textBubble_->remove(*textRow_);
    textRow_.reset();
    Gtk::Widget* child = column_.get_first_child();
    while (child) {
        // Read before the removal, which unlinks the child from its siblings.
        Gtk::Widget* next = child->get_next_sibling();
        column_.remove(*child);
        child = next;
    }
    // A managed bubble is finalized after GTK has taken its children away.
    if (row_->get_parent()) remove(*row_);
}

// The caret can be hidden in two ways: not visible, where it takes no room, or visible with child
// visibility off, where it keeps its room but is not drawn. It shows only when both are on.
bool MessageBubble::showsCaret() const {
    return caret_ && caret_->get_visible() && caret_->get_child_visible();
}

// Only the user's cap depends on the pane's metrics; the assistant's is a constant.
double MessageBubble::columnCap() const {
    return isUser() ? ChatMetrics::userMaxWidth(metrics_) : ChatMetrics::kAssistantTextMaxWidth;
}

void MessageBubble::applyCaps() {
    // The whole column keeps to the answer's width: its activity card and reasoning included.
    row_->setMainCap(columnCap());
    // The text gets what the padding on both sides leaves: a cap of 600 gives 600 - 24 = 576.
    if (text_) text_->setMaxWidth(columnCap() - 2 * kBubblePadding);
}

void MessageBubble::setMetrics(std::optional<ChatPaneMetrics> metrics) {
    if (metrics == metrics_) return;
    metrics_ = metrics;
    applyCaps();
}

void MessageBubble::update(const ChatMessage& message, bool streaming) {
    const bool user = isUser();
    // The old message is moved out before it is overwritten, since the comparisons below need
    // both.
    const ChatMessage previous = std::move(message_);
    message_ = message;
    const bool streamingChanged = streaming != streaming_;
    streaming_ = streaming;

    // Tool activity first, then reasoning, attachments and text, each only when present.
    if (message_.toolEvents.empty()) {
        if (tools_) column_.remove(*tools_);
        tools_.reset();
    } else if (!tools_) {
        tools_ = std::make_unique<LiveToolActivity>(message_.toolEvents);
        // Tool activity goes to the top even when it first appears after other pieces.
        column_.prepend(*tools_);
    } else if (message_.toolEvents != previous.toolEvents) {
        tools_->setEvents(message_.toolEvents);
    }

    // Reasoning made only of whitespace counts as none and removes the disclosure.
    const std::string reasoning = text::trim(message_.reasoning.value_or(""));
    if (reasoning.empty()) {
        if (reasoning_) column_.remove(*reasoning_);
        reasoning_.reset();
    } else if (!reasoning_) {
        reasoning_ = std::make_unique<ReasoningDisclosure>(reasoning, streaming_);
        if (tools_) {
            column_.insert_child_after(*reasoning_, *tools_);
        } else {
            column_.prepend(*reasoning_);
        }
    } else if (streamingChanged || message_.reasoning != previous.reasoning) {
        // Also reached when only the streaming flag changed, as the disclosure is told about that
        // too.
        reasoning_->update(reasoning, streaming_);
    }

    if (message_.attachments != previous.attachments ||
        (!attachments_ && !message_.attachments.empty())) {
        rebuildAttachments();
    }

    if (message_.text.empty()) {
        // The rows go before the widgets they lay out: the bubble's row leaves the column, the
        // text row leaves the bubble and is released, and only then are the caret, the text and
        // the bubble freed.
        if (bubbleRow_) column_.remove(*bubbleRow_);
        bubbleRow_.reset();
        if (textRow_ && textBubble_) textBubble_->remove(*textRow_);
        textRow_.reset();
        caret_.reset();
        text_.reset();
        textBubble_.reset();
    } else {
        // Built once and then kept, so a growing answer only passes its new text to setText().
        if (!textBubble_) {
            textBubble_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL);
            textBubble_->add_css_class("qv-text-bubble");
            textBubble_->add_css_class(user ? "qv-user" : "qv-assistant");
            text_ = std::make_unique<LongText>(columnCap() - 2 * kBubblePadding);
            text_->addLabelClass("qv-bubble-text");
            caret_ = std::make_unique<StreamingCaret>();
            caret_->set_valign(Gtk::Align::CENTER);
            // Starts hidden, so a message that never streamed reserves no room for a caret.
            caret_->set_visible(false);
            RowLayout::Options options;
            options.spacing = 4;
            options.fill = false;
            options.centreSides = true;
            textRow_ = std::make_unique<RowLayout>(nullptr, *text_, caret_.get(), options);
            textBubble_->append(*textRow_);
            // The bubble hugs its text on its side. Placed by a row, not by its own alignment:
            // GTK allocates an aligned widget by searching for the width its height needs,
            // which lays out the text at a dozen widths on every allocation.
            RowLayout::Options place;
            place.fill = false;
            place.endAligned = user;
            bubbleRow_ = std::make_unique<RowLayout>(nullptr, *textBubble_, nullptr, place);
            // Text is the last piece. The others are prepended or inserted after a piece above it,
            // so it stays last whatever arrives later.
            column_.append(*bubbleRow_);
        }
        text_->setText(message_.text);
        // A caret that goes at the end of a stream keeps its room: the finished answer keeps the
        // width it was laid out at instead of laying out all its text again.
        if (streaming_) {
            caret_->set_visible(true);
            caret_->set_child_visible(true);
        } else if (caret_->get_visible()) {
            caret_->set_child_visible(false);
        }
    }
    // Runs at the end so that a text view created in this call gets its cap too.
    applyCaps();
}

// Rebuilds the whole list instead of comparing entries; an empty list leaves no box behind.
void MessageBubble::rebuildAttachments() {
    if (attachments_) column_.remove(*attachments_);
    attachments_.reset();
    if (message_.attachments.empty()) return;
    attachments_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    attachments_->set_halign(isUser() ? Gtk::Align::END : Gtk::Align::START);
    for (const Attachment& attachment : message_.attachments) {
        attachments_->append(*attachmentRow(attachment));
    }
    // The box goes below the reasoning if there is any, else below the tool activity, else at the
    // top. Each of these keeps it above the text.
    Gtk::Widget* before = reasoning_ ? static_cast<Gtk::Widget*>(reasoning_.get())
                                     : static_cast<Gtk::Widget*>(tools_.get());
    if (before) {
        column_.insert_child_after(*attachments_, *before);
    } else {
        column_.prepend(*attachments_);
    }
}

}  // namespace qv
