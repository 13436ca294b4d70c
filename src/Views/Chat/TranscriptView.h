#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/signal.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ChatMetrics.h"
#include "Controllers/Chat/StarterTasks.h"
#include "DesignSystem/Components/Animation.h"
#include "Platform/Core/Uuid.h"
#include "Views/Chat/OnScreenBox.h"
#include "Views/Chat/UpwardStack.h"

namespace qv {

class LiveToolActivity;
class MessageBubble;
class RowLayout;
class StarterTasksView;
class TypingIndicator;

// The scrolling part of the chat: the idle screen of an empty chat, the run's tool activity, one
// bubble per message, the answer streaming in (or the typing indicator). It keeps the newest row
// in view while the user is at the bottom; once they scroll up, changes raise "Jump to latest"
// instead. Only the newest rows are built at first; older ones are added as the user scrolls
// towards them, without moving what is on screen.
class TranscriptView : public Gtk::Overlay {
public:
    explicit TranscriptView(std::shared_ptr<ChatController> controller);
    ~TranscriptView() override;

    void setMetrics(ChatPaneMetrics metrics);
    // With the rail on screen, the run's tool activity is shown there instead.
    void setRailVisible(bool visible);

    // Whether the content has scrolled up under the pane's top edge.
    sigc::signal<void(bool)>& signalScrolledUnder() { return scrolledUnder_; }
    sigc::signal<void(const AgentTemplate&)>& signalTaskChosen() { return taskChosen_; }

    // Scrolls to the newest row with a short spring and forgets unseen activity.
    void jumpToLatest();

    Gtk::ScrolledWindow& scroller() { return scroller_; }
    Gtk::Button& jumpButton() { return jump_; }
    bool nearBottom() const { return nearBottom_; }
    bool hasUnseenActivity() const { return hasUnseen_; }
    std::size_t builtMessageRows() const { return rows_.size(); }
    MessageBubble* messageRow(std::size_t indexFromNewest);
    MessageBubble* streamingBubble() { return streaming_; }
    TypingIndicator* typingIndicator() { return typing_; }
    StarterTasksView* idleScreen() { return idle_; }
    LiveToolActivity* liveTools() { return liveTools_; }

private:
    struct Row {
        Uuid id;
        Gtk::Widget* wrapper = nullptr;
        MessageBubble* bubble = nullptr;
    };

    void onControllerChanged(ChatController::Property property);
    void reconcileTranscript();
    void rebuildRows();
    Row makeRow(const ChatMessage& message);
    // The streamed answer's bubble, moved into the transcript for the message it became.
    std::optional<Row> adoptStreamingRow(const ChatMessage& message);
    void buildOlderRows();
    void dropRowsOutOfReach();
    void updateIdleScreen();
    void updateLiveTools();
    void updateLiveAnswer();

    void followBottom();
    void showIdleFromTop();
    void scrollToBottom();
    // Builds older rows a page per idle turn until the first screens' worth is built.
    void scheduleFill();
    void onValueChanged();
    void onAdjustmentChanged();
    void holdAnchor(Gtk::Widget& row);
    void releaseAnchor();
    void restoreAnchor();
    std::optional<double> anchorY() const;
    void setUnseen(bool unseen);
    void armFollowEnd();

    std::shared_ptr<ChatController> controller_;
    sigc::connection controllerChanged_;
    sigc::signal<void(bool)> scrolledUnder_;
    sigc::signal<void(const AgentTemplate&)> taskChosen_;

    ChatPaneMetrics metrics_;
    bool railVisible_ = false;

    Gtk::ScrolledWindow scroller_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    std::unique_ptr<RowLayout> column_;
    Gtk::Box idleSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box toolsSlot_{Gtk::Orientation::VERTICAL};
    // The run's activity in the answers' column, no wider than an answer.
    std::unique_ptr<RowLayout> toolsRow_;
    // Rows built as the user scrolls up, each above the one built before it.
    UpwardStack older_{12};
    OnScreenBox messages_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Box liveSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box anchor_;
    Gtk::Button jump_;

    StarterTasksView* idle_ = nullptr;
    LiveToolActivity* liveTools_ = nullptr;
    MessageBubble* streaming_ = nullptr;
    Gtk::Widget* streamingWrapper_ = nullptr;
    TypingIndicator* typing_ = nullptr;
    Gtk::Widget* typingWrapper_ = nullptr;

    // Ids of the whole transcript as last seen; rows exist for the newest of them.
    std::vector<Uuid> ids_;
    std::deque<Row> rows_;
    std::size_t firstBuilt_ = 0;

    // What the following rule compares against, since equal values are reported too.
    std::string lastAnswer_;
    std::string lastReasoning_;
    std::vector<std::string> lastToolKeys_;
    std::size_t lastPendingCount_ = 0;

    bool nearBottom_ = true;
    bool hasUnseen_ = false;
    bool followPending_ = true;
    bool jumping_ = false;
    // The row the user looks at while rows are built or their text settles above it, and how far
    // below the view's top edge it sits: put back after every layout until the view follows the
    // bottom again.
    Gtk::Widget* anchorRow_ = nullptr;
    double anchorOffset_ = 0;
    sigc::connection anchorLayout_;
    bool restoring_ = false;
    // Rows were added above and are not laid out yet.
    bool pagingPending_ = false;
    sigc::connection pagingIdle_;
    guint fillTick_ = 0;
    sigc::connection bottomLayout_;
    bool toBottom_ = false;
    bool configuring_ = false;
    double lastUpper_ = 0;
    double lastPage_ = 0;
    guint followTick_ = 0;
    int followFrames_ = 0;
    Animation jumpAnimation_;
};

}  // namespace qv
