/*
 * Joins the controller's change signals to one scrolling column. When content changes, the piece
 * concerned is brought up to date first and the follower is told afterwards, so it acts on a
 * column that already holds the new content. The last answer, reasoning, tool keys and pending
 * count are kept so that a signal repeating them does not move the view. The rows hold references
 * to the follower and the live slot, which fixes the order of building and tearing down.
 */
#include "Views/Chat/TranscriptView.h"

#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Chat/ChatChanges.h"
#include "Controllers/Chat/TranscriptRules.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Chat/LiveToolActivity.h"
#include "Views/Chat/RowLayout.h"
#include "Views/Chat/StarterTasksView.h"

namespace qv {

TranscriptView::TranscriptView(std::shared_ptr<ChatController> controller)
    : controller_(std::move(controller)), live_(controller_) {
    a11y::layoutOnly(*this);
    add_css_class("qv-transcript");
    content_.set_margin_top(static_cast<int>(transcript_rules::kContentPadding));
    content_.set_margin_bottom(static_cast<int>(transcript_rules::kContentPadding));
    content_.append(idleSlot_);
    RowLayout::Options toolsOptions;
    toolsOptions.mainCap = ChatMetrics::kAssistantTextMaxWidth;
    toolsRow_ = std::make_unique<RowLayout>(nullptr, toolsSlot_, nullptr, toolsOptions);
    toolsRow_->set_margin_start(static_cast<int>(ChatMetrics::kAssistantColumnInset));
    content_.append(*toolsRow_);
    content_.append(live_);
    anchor_.set_size_request(-1, 1);
    content_.append(anchor_);
    RowLayout::Options options;
    options.mainCap = ChatMetrics::kColumnCap;
    column_ = std::make_unique<RowLayout>(nullptr, content_, nullptr, options);
    scroller_.set_child(*column_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_hexpand(true);
    set_child(scroller_);

    auto* jumpRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    jumpRow->append(*SymbolIcon::image("arrow.down", 12));
    jumpRow->append(label("Jump to latest", {}));
    jump_.set_child(*jumpRow);
    jump_.add_css_class("suggested-action");
    jump_.add_css_class("qv-jump-to-latest");
    jump_.set_tooltip_text("Show the newest agent activity");
    a11y::setLabel(jump_, "Jump to latest");
    jump_.set_halign(Gtk::Align::END);
    jump_.set_valign(Gtk::Align::END);
    jump_.set_margin_end(12);
    jump_.set_margin_bottom(12);
    jump_.set_visible(false);
    jump_.signal_clicked().connect(sigc::track_obj([this] { follower_->jumpToLatest(); }, *this));
    add_overlay(jump_);

    // The rows take the follower by reference, so it has to exist first. Until rows_ is set, the
    // callback answers that there are no messages.
    follower_ = std::make_unique<TranscriptFollower>(
        scroller_, *column_, [this] { return rows_ && rows_->messageCount() != 0; });
    follower_->signalUnseen().connect([this](bool unseen) { jump_.set_visible(unseen); });
    rows_ = std::make_unique<TranscriptRows>(controller_, *follower_, live_, scroller_);
    // From top to bottom the column now holds the idle screen, tool activity, older rows, newer
    // rows, live answer and anchor.
    content_.insert_child_after(rows_->olderBox(), *toolsRow_);
    content_.insert_child_after(rows_->newerBox(), rows_->olderBox());
    follower_->signalNearTop().connect([this] {
        // The destructor resets rows_ before the follower, so a signal in between must find this
        // check.
        if (rows_) rows_->nearTop();
    });

    // These handlers capture a plain this, so the connection is kept for the destructor to cut.
    controllerChanged_ = controller_->signalChanged().connect(ChatChanges{
        .transcript = [this] { onTranscriptChanged(); },
        .liveAnswer = [this] { onLiveAnswerChanged(); },
        .liveToolEvents = [this] { onLiveToolEventsChanged(); },
        .pendingChanges = [this] { onPendingChangesChanged(); },
        .runState = [this] { live_.update(); },
    });

    // Passing the current metrics counts as no change: the side margins are set and the call
    // returns before it reaches the rows.
    setMetrics(metrics_);
    // Start from what the controller holds now, or the first signal repeating it would count as
    // new content.
    lastAnswer_ = controller_->liveAnswer();
    lastReasoning_ = controller_->liveReasoning();
    lastToolKeys_ = transcript_rules::toolEventKeys(controller_->liveToolEvents());
    lastPendingCount_ = controller_->pendingChanges().size();
    updateIdleScreen();
    updateLiveTools();
    live_.update();
    // An empty transcript shows its idle screen from the top.
    if (rows_->messageCount() != 0) follower_->followOnShow();
}

// The signal is cut first, so no handler meets a half-dismantled view. Both row boxes are members
// of TranscriptRows and must leave the column before rows_ is reset, and rows_ goes before the
// follower it refers to. The tools row and the column belong to unique_ptrs, so their parents let
// go of them before they are destroyed.
TranscriptView::~TranscriptView() {
    controllerChanged_.disconnect();
    content_.remove(rows_->olderBox());
    content_.remove(rows_->newerBox());
    rows_.reset();
    follower_.reset();
    Gtk::Box* slots[] = {&idleSlot_, &toolsSlot_};
    for (Gtk::Box* slot : slots) {
        while (Gtk::Widget* child = slot->get_first_child()) slot->remove(*child);
    }
    content_.remove(*toolsRow_);
    toolsRow_.reset();
    scroller_.unset_child();
}

// ---- Feed ------------------------------------------------------------------------------------

void TranscriptView::onTranscriptChanged() {
    // Read before reconcile(), which changes the count.
    const std::size_t before = rows_->messageCount();
    rows_->reconcile();
    updateIdleScreen();
    const std::size_t now = rows_->messageCount();
    // Going from 3 messages to 0 shows the top, from 0 to 3 follows for the first time, and from 3
    // to 4 follows as usual. An equal count leaves the view alone.
    if (now == 0) {
        if (before != 0) follower_->showTop();
    } else if (before == 0) {
        follower_->followFirst();
    } else if (now != before) {
        follower_->follow();
    }
}

void TranscriptView::onLiveAnswerChanged() {
    live_.update();
    // Compared before the copies below are overwritten; afterwards the two would be equal.
    const bool changed =
        controller_->liveAnswer() != lastAnswer_ || controller_->liveReasoning() != lastReasoning_;
    lastAnswer_ = controller_->liveAnswer();
    lastReasoning_ = controller_->liveReasoning();
    if (changed) follower_->follow();
}

void TranscriptView::onLiveToolEventsChanged() {
    // The activity is refreshed on every signal, but the view follows only when the keys differ.
    updateLiveTools();
    std::vector<std::string> keys = transcript_rules::toolEventKeys(controller_->liveToolEvents());
    if (keys != lastToolKeys_) {
        lastToolKeys_ = std::move(keys);
        follower_->follow();
    }
}

void TranscriptView::onPendingChangesChanged() {
    // Only the number counts: going from 2 to 3 follows, while swapping one change for another
    // does not.
    if (controller_->pendingChanges().size() != lastPendingCount_) {
        lastPendingCount_ = controller_->pendingChanges().size();
        follower_->follow();
    }
}

// ---- Rows ------------------------------------------------------------------------------------

void TranscriptView::updateIdleScreen() {
    const bool empty = controller_->transcript().empty();
    // idle_ doubles as the record of whether the screen is up, so repeated calls neither add a
    // second one nor remove it twice.
    if (empty && !idle_) {
        idle_ = Gtk::make_managed<StarterTasksView>(controller_);
        idle_->setPaneWidth(metrics_.width);
        idle_->signalTaskChosen().connect(
            sigc::track_obj([this](const AgentTemplate& task) { taskChosen_.emit(task); }, *this));
        idleSlot_.append(*idle_);
    } else if (!empty && idle_) {
        idleSlot_.remove(*idle_);
        // The screen is managed and its box has just let go of it, so the pointer must not be
        // kept.
        idle_ = nullptr;
    }
    idleSlot_.set_visible(idle_ != nullptr);
}

void TranscriptView::updateLiveTools() {
    const std::vector<ToolEvent>& events = controller_->liveToolEvents();
    // Reached from tool events and from the rail being toggled, so either can create the activity,
    // refresh it or take it down.
    const bool show = !railVisible_ && !events.empty();
    if (show && !liveTools_) {
        liveTools_ = Gtk::make_managed<LiveToolActivity>(events);
        toolsSlot_.append(*liveTools_);
    } else if (show) {
        liveTools_->setEvents(events);
    } else if (liveTools_) {
        toolsSlot_.remove(*liveTools_);
        liveTools_ = nullptr;
    }
    toolsSlot_.set_visible(liveTools_ != nullptr);
    // The row, not the slot inside it, is the column's child. Left visible while empty, it would
    // still take up the column's spacing.
    toolsRow_->set_visible(liveTools_ != nullptr);
}

// ---- Layout inputs ---------------------------------------------------------------------------

void TranscriptView::setMetrics(ChatPaneMetrics metrics) {
    // Compared before metrics_ is overwritten. The margins below are set either way, which the
    // constructor relies on.
    const bool changed = !(metrics == metrics_);
    metrics_ = metrics;
    const int padding = static_cast<int>(ChatMetrics::sidePadding(metrics_.width));
    content_.set_margin_start(padding);
    content_.set_margin_end(padding);
    if (!changed) return;
    rows_->setMetrics(metrics_);
    live_.setMetrics(metrics_);
    if (idle_) idle_->setPaneWidth(metrics_.width);
}

void TranscriptView::setRailVisible(bool visible) {
    if (visible == railVisible_) return;
    railVisible_ = visible;
    updateLiveTools();
}

}  // namespace qv
