#pragma once

#include <glib.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <deque>
#include <memory>
#include <vector>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ChatMetrics.h"
#include "Platform/Core/Uuid.h"
#include "Views/Chat/OnScreenBox.h"
#include "Views/Chat/UpwardStack.h"

namespace qv {

class LiveAnswerSlot;
class MessageBubble;
class TranscriptFollower;

// The transcript's messages, a bubble each. Only the newest are built when a conversation opens;
// older ones are built a page at a time as the view nears them, without moving what is on
// screen, and while the view rests at the bottom, rows far above it go again.
class TranscriptRows {
public:
    // The follower keeps the view's place as rows come and go; the live slot hands over the
    // bubble an answer streamed in. Both, and `ticking` (whose frames build the first rows),
    // outlive the rows.
    TranscriptRows(std::shared_ptr<ChatController> controller, TranscriptFollower& follower,
                   LiveAnswerSlot& live, Gtk::Widget& ticking);
    ~TranscriptRows();
    TranscriptRows(const TranscriptRows&) = delete;
    TranscriptRows& operator=(const TranscriptRows&) = delete;

    // Where the rows are placed, one above the other: the caller places both, and takes them
    // out again before the rows go.
    Gtk::Widget& olderBox() { return older_; }
    Gtk::Widget& newerBox() { return messages_; }

    // Follows the controller's transcript: messages appended get rows of their own, and any
    // other transcript is another conversation, whose rows are built anew.
    void reconcile();
    // The view came near its top: older rows are built on the next idle turn.
    void nearTop();
    void setMetrics(ChatPaneMetrics metrics);

    std::size_t messageCount() const { return ids_.size(); }
    std::size_t built() const { return rows_.size(); }
    MessageBubble* row(std::size_t indexFromNewest);

    // Whether `transcript` is the one whose message ids are `shown` with messages appended.
    // Only the first message and those from `firstBuilt` on are compared, so a change costs the
    // same however long the conversation has grown.
    static bool appends(const std::vector<Uuid>& shown, std::size_t firstBuilt,
                        const std::vector<ChatMessage>& transcript);

private:
    struct Row {
        Uuid id;
        Gtk::Widget* wrapper = nullptr;
        MessageBubble* bubble = nullptr;
    };

    Row makeRow(const ChatMessage& message);
    void rebuild();
    void buildOlder();
    void dropOutOfReach();
    // Builds older rows a page per frame until the first screens' worth is built.
    void scheduleFill();

    std::shared_ptr<ChatController> controller_;
    TranscriptFollower& follower_;
    LiveAnswerSlot& live_;
    Gtk::Widget& ticking_;
    ChatPaneMetrics metrics_;
    // Rows built as the user scrolls up, each above the one built before it.
    UpwardStack older_{12};
    OnScreenBox messages_{Gtk::Orientation::VERTICAL, 12};
    // Ids of the whole transcript as last seen; rows exist for the newest of them.
    std::vector<Uuid> ids_;
    std::deque<Row> rows_;
    std::size_t firstBuilt_ = 0;
    sigc::connection pagingIdle_;
    guint fillTick_ = 0;
};

}  // namespace qv
