#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ChatMetrics.h"
#include "Controllers/Chat/StarterTasks.h"
#include "Views/Chat/LiveAnswerSlot.h"
#include "Views/Chat/TranscriptFollower.h"
#include "Views/Chat/TranscriptRows.h"

namespace qv {

class LiveToolActivity;
class RowLayout;
class StarterTasksView;

// The scrolling part of the chat, put together from its pieces: the idle screen of an empty chat,
// the run's tool activity, a bubble per message (TranscriptRows, built as the user scrolls
// towards them), the answer streaming in (LiveAnswerSlot). Where the view is kept is
// TranscriptFollower's: the newest row while the user is at the bottom, else "Jump to latest".
class TranscriptView : public Gtk::Overlay {
public:
    explicit TranscriptView(std::shared_ptr<ChatController> controller);
    ~TranscriptView() override;

    void setMetrics(ChatPaneMetrics metrics);
    // With the rail on screen, the run's tool activity is shown there instead.
    void setRailVisible(bool visible);

    sigc::signal<void(const AgentTemplate&)>& signalTaskChosen() { return taskChosen_; }

    TranscriptFollower& follower() { return *follower_; }
    TranscriptRows& rows() { return *rows_; }
    LiveAnswerSlot& live() { return live_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    Gtk::Button& jumpButton() { return jump_; }
    StarterTasksView* idleScreen() { return idle_; }
    LiveToolActivity* liveTools() { return liveTools_; }

private:
    void onTranscriptChanged();
    void onLiveAnswerChanged();
    void onLiveToolEventsChanged();
    void onPendingChangesChanged();
    void updateIdleScreen();
    void updateLiveTools();

    std::shared_ptr<ChatController> controller_;
    sigc::connection controllerChanged_;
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
    LiveAnswerSlot live_;
    Gtk::Box anchor_;
    Gtk::Button jump_;
    std::unique_ptr<TranscriptFollower> follower_;
    std::unique_ptr<TranscriptRows> rows_;

    StarterTasksView* idle_ = nullptr;
    LiveToolActivity* liveTools_ = nullptr;

    // What the following rule compares against, since equal values are reported too.
    std::string lastAnswer_;
    std::string lastReasoning_;
    std::vector<std::string> lastToolKeys_;
    std::size_t lastPendingCount_ = 0;
};

}  // namespace qv
