#pragma once

#include <glib.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <optional>

#include "DesignSystem/Components/Animation.h"

namespace qv {

// Keeps the transcript's place in its scrolled window. While the user is at the bottom, the
// newest row stays in view; once they scroll up, a change is unseen activity instead. A row the
// user looks at is held where it is while rows are added above it and their text settles, and a
// jump goes back to the newest with a short spring.
class TranscriptFollower : public sigc::trackable {
public:
    // `column` is the scrolled content the held rows are placed in; both outlive the follower.
    // `hasRows` says whether the transcript has messages: an empty one shows its idle screen,
    // which is read from its top.
    TranscriptFollower(Gtk::ScrolledWindow& scroller, Gtk::Widget& column,
                       std::function<bool()> hasRows);
    ~TranscriptFollower();
    TranscriptFollower(const TranscriptFollower&) = delete;
    TranscriptFollower& operator=(const TranscriptFollower&) = delete;

    // Whether the content has scrolled up under the pane's top edge.
    sigc::signal<void(bool)>& signalScrolledUnder() { return scrolledUnder_; }
    sigc::signal<void(bool)>& signalUnseen() { return unseenChanged_; }
    // The view came within a page of the top, where older rows belong.
    sigc::signal<void()>& signalNearTop() { return nearTop_; }

    // Something new at the bottom: followed while the user is there, else unseen.
    void follow();
    // The first message after the idle screen: followed wherever the idle screen was read.
    void followFirst();
    // A transcript coming on screen opens at its newest row.
    void followOnShow();
    // A new chat: its idle screen is read from the top, not where the old one ended.
    void showTop();
    // Rows were added above `row`, the one in view: it is held where it is after each layout
    // until the view follows the bottom again. Nothing is held while the bottom is followed.
    void keepInPlace(Gtk::Widget* row);
    // The rows were built anew: nothing of them is held.
    void forgetRows();
    void jumpToLatest();

    bool nearBottom() const { return nearBottom_; }
    bool hasUnseen() const { return hasUnseen_; }
    // Rows were added above and are not laid out yet.
    bool waitingForLayout() const { return pagingPending_; }
    // At the bottom with nothing moving or held, where rows far above may go.
    bool restingAtBottom() const {
        return nearBottom_ && !jumping_ && !pagingPending_ && !anchorRow_;
    }

private:
    void armFollowEnd();
    void scrollToBottom();
    void onValueChanged();
    void onAdjustmentChanged();
    void holdAnchor(Gtk::Widget& row);
    void releaseAnchor();
    void restoreAnchor();
    std::optional<double> anchorY() const;
    void setUnseen(bool unseen);

    Gtk::ScrolledWindow& scroller_;
    Gtk::Widget& column_;
    std::function<bool()> hasRows_;
    sigc::signal<void(bool)> scrolledUnder_;
    sigc::signal<void(bool)> unseenChanged_;
    sigc::signal<void()> nearTop_;

    bool nearBottom_ = true;
    bool hasUnseen_ = false;
    bool followPending_ = false;
    bool jumping_ = false;
    // The row the user looks at while rows are built or their text settles above it, and how far
    // below the view's top edge it sits.
    Gtk::Widget* anchorRow_ = nullptr;
    double anchorOffset_ = 0;
    sigc::connection anchorLayout_;
    bool restoring_ = false;
    bool pagingPending_ = false;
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
