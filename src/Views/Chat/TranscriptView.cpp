#include "Views/Chat/TranscriptView.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/root.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "Controllers/Chat/TranscriptRules.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Motion.h"
#include "Views/Chat/LiveToolActivity.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/RowLayout.h"
#include "Views/Chat/StarterTasksView.h"
#include "Views/Chat/TypingIndicator.h"

namespace qv {

TranscriptView::TranscriptView(std::shared_ptr<ChatController> controller)
    : controller_(std::move(controller)) {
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
    older_.set_visible(false);
    content_.append(older_);
    content_.append(messages_);
    content_.append(liveSlot_);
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
    auto* jumpLabel = Gtk::make_managed<Gtk::Label>("Jump to latest");
    jumpRow->append(*jumpLabel);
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
    jump_.signal_clicked().connect(sigc::mem_fun(*this, &TranscriptView::jumpToLatest));
    add_overlay(jump_);

    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    adjustment->signal_value_changed().connect(
        sigc::mem_fun(*this, &TranscriptView::onValueChanged));
    adjustment->signal_changed().connect(
        sigc::mem_fun(*this, &TranscriptView::onAdjustmentChanged));

    controllerChanged_ = controller_->signalChanged().connect(
        sigc::mem_fun(*this, &TranscriptView::onControllerChanged));

    setMetrics(metrics_);
    lastAnswer_ = controller_->liveAnswer();
    lastReasoning_ = controller_->liveReasoning();
    lastToolKeys_ = transcript_rules::toolEventKeys(controller_->liveToolEvents());
    lastPendingCount_ = controller_->pendingChanges().size();
    rebuildRows();
    updateIdleScreen();
    updateLiveTools();
    updateLiveAnswer();
    // A transcript that comes on screen opens at its newest row; an empty one shows its idle
    // screen from the top.
    followPending_ = !ids_.empty();
    if (followPending_) armFollowEnd();
}

TranscriptView::~TranscriptView() {
    controllerChanged_.disconnect();
    pagingIdle_.disconnect();
    releaseAnchor();
    if (fillTick_ != 0) scroller_.remove_tick_callback(fillTick_);
    bottomLayout_.disconnect();
    jumpAnimation_ = Animation();
    older_.clear();
    Gtk::Box* slots[] = {&idleSlot_, &toolsSlot_, &messages_, &liveSlot_};
    for (Gtk::Box* slot : slots) {
        while (Gtk::Widget* child = slot->get_first_child()) slot->remove(*child);
    }
    content_.remove(*toolsRow_);
    toolsRow_.reset();
    scroller_.unset_child();
}

// ---- Feed ------------------------------------------------------------------------------------

void TranscriptView::onControllerChanged(ChatController::Property property) {
    switch (property) {
        case ChatController::Property::Transcript: {
            const std::size_t before = ids_.size();
            reconcileTranscript();
            updateIdleScreen();
            if (ids_.empty()) {
                // A new chat: its idle screen is read from the top, not where the old one ended.
                if (before != 0) showIdleFromTop();
            } else if (before == 0) {
                // The idle screen was read from its top; the first message is followed.
                nearBottom_ = true;
                followBottom();
            } else if (ids_.size() != before) {
                followBottom();
            }
            break;
        }
        case ChatController::Property::LiveAnswer: {
            updateLiveAnswer();
            const bool changed = controller_->liveAnswer() != lastAnswer_ ||
                                 controller_->liveReasoning() != lastReasoning_;
            lastAnswer_ = controller_->liveAnswer();
            lastReasoning_ = controller_->liveReasoning();
            if (changed) followBottom();
            break;
        }
        case ChatController::Property::LiveToolEvents: {
            updateLiveTools();
            std::vector<std::string> keys =
                transcript_rules::toolEventKeys(controller_->liveToolEvents());
            if (keys != lastToolKeys_) {
                lastToolKeys_ = std::move(keys);
                followBottom();
            }
            break;
        }
        case ChatController::Property::PendingChanges:
            if (controller_->pendingChanges().size() != lastPendingCount_) {
                lastPendingCount_ = controller_->pendingChanges().size();
                followBottom();
            }
            break;
        case ChatController::Property::RunState:
            updateLiveAnswer();
            break;
        case ChatController::Property::Draft:
        case ChatController::Property::Attachments:
        case ChatController::Property::AttachmentError:
        case ChatController::Property::Sendability:
        case ChatController::Property::ReviewingChange:
        case ChatController::Property::ApprovingAll:
        case ChatController::Property::Error:
        case ChatController::Property::ActiveSite:
            break;
    }
}

// ---- Rows ------------------------------------------------------------------------------------

TranscriptView::Row TranscriptView::makeRow(const ChatMessage& message) {
    Row row;
    row.id = message.id;
    row.bubble =
        Gtk::make_managed<MessageBubble>(message, false, metrics_, controller_->providerID());
    row.wrapper = qvAppear(*row.bubble, 0);
    return row;
}

std::optional<TranscriptView::Row> TranscriptView::adoptStreamingRow(const ChatMessage& message) {
    // A finished answer joins the transcript just before its live stream is cleared. Laying out
    // a long answer afresh takes hundreds of milliseconds; the bubble that streamed it already
    // holds every paragraph.
    if (!streaming_ || message.role != ChatRole::Assistant || message.text.empty()) {
        return std::nullopt;
    }
    Row row;
    row.id = message.id;
    row.bubble = streaming_;
    row.wrapper = streamingWrapper_;
    // Kept alive between the two parents; the caller lets go once it is in the transcript.
    row.wrapper->reference();
    liveSlot_.remove(*row.wrapper);
    streaming_ = nullptr;
    streamingWrapper_ = nullptr;
    row.bubble->update(message, false);
    return row;
}

void TranscriptView::reconcileTranscript() {
    const std::vector<ChatMessage>& transcript = controller_->transcript();
    // Messages are only ever appended to an open conversation; anything else is another one,
    // which has another first message. Only that and the built rows are compared, so a change
    // costs the same however long the conversation has grown.
    bool appended =
        ids_.size() <= transcript.size() && (ids_.empty() || transcript.front().id == ids_.front());
    for (std::size_t i = firstBuilt_; appended && i < ids_.size(); ++i) {
        appended = transcript[i].id == ids_[i];
    }
    if (!appended) {
        rebuildRows();
        return;
    }
    const std::size_t before = ids_.size();
    for (std::size_t i = ids_.size(); i < transcript.size(); ++i) {
        ids_.push_back(transcript[i].id);
        std::optional<Row> adopted;
        if (i + 1 == transcript.size()) adopted = adoptStreamingRow(transcript[i]);
        Row row = adopted ? *adopted : makeRow(transcript[i]);
        messages_.append(*row.wrapper);
        // The transcript holds the adopted bubble now.
        if (adopted) row.wrapper->unreference();
        rows_.push_back(row);
    }
    if (ids_.size() != before) dropRowsOutOfReach();
    messages_.set_visible(!rows_.empty());
}

void TranscriptView::dropRowsOutOfReach() {
    // At the bottom, a view keeps the rows a freshly opened one builds: a long run of messages
    // would otherwise leave every one built, and each layout and scroll would walk them all.
    // Rows let go are built again when the user scrolls up to them. A page of slack lets them
    // go a page at a time, as taking out the first row restyles every row after it.
    const std::size_t keep = static_cast<std::size_t>(transcript_rules::kInitialRows);
    const std::size_t slack = static_cast<std::size_t>(transcript_rules::kPageRows);
    if (!nearBottom_ || jumping_ || pagingPending_ || anchorRow_ || rows_.size() <= keep + slack) {
        return;
    }
    Gtk::Root* root = get_root();
    while (rows_.size() > keep) {
        Gtk::Widget* wrapper = rows_.front().wrapper;
        // GTK 4.8 keeps a focus taken out with its row as the window's, and the next focus
        // change reads it after it is gone; the viewport would also scroll to where focus went.
        if (Gtk::Widget* focus = root ? root->get_focus() : nullptr;
            focus && (focus == wrapper || focus->is_ancestor(*wrapper))) {
            root->unset_focus();
        }
        if (wrapper->get_parent() == &older_) {
            older_.remove(*wrapper);
        } else {
            messages_.remove(*wrapper);
        }
        rows_.pop_front();
        ++firstBuilt_;
    }
    older_.set_visible(!older_.empty());
}

void TranscriptView::rebuildRows() {
    releaseAnchor();
    pagingPending_ = false;
    older_.clear();
    older_.set_visible(false);
    while (Gtk::Widget* child = messages_.get_first_child()) messages_.remove(*child);
    rows_.clear();
    const std::vector<ChatMessage>& transcript = controller_->transcript();
    ids_.clear();
    ids_.reserve(transcript.size());
    for (const ChatMessage& message : transcript) ids_.push_back(message.id);
    // A view's worth first; the rest of the first rows follow after the first frame.
    const std::size_t initial = static_cast<std::size_t>(transcript_rules::kFirstRows);
    firstBuilt_ = transcript.size() > initial ? transcript.size() - initial : 0;
    for (std::size_t i = firstBuilt_; i < transcript.size(); ++i) {
        Row row = makeRow(transcript[i]);
        messages_.append(*row.wrapper);
        rows_.push_back(row);
    }
    messages_.set_visible(!rows_.empty());
    scheduleFill();
}

void TranscriptView::scheduleFill() {
    if (fillTick_ != 0) {
        scroller_.remove_tick_callback(fillTick_);
        fillTick_ = 0;
    }
    if (firstBuilt_ == 0) return;
    // One page a frame, and only while on screen: a hidden transcript has nothing to fill.
    fillTick_ = scroller_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Wait for the layout of the rows added last: their height keeps the place.
        if (pagingPending_) return true;
        buildOlderRows();
        const bool more = firstBuilt_ > 0 &&
                          rows_.size() < static_cast<std::size_t>(transcript_rules::kInitialRows);
        if (!more) fillTick_ = 0;
        return more;
    });
}

void TranscriptView::buildOlderRows() {
    if (firstBuilt_ == 0 || firstBuilt_ > ids_.size()) return;
    const std::vector<ChatMessage>& transcript = controller_->transcript();
    if (transcript.size() != ids_.size()) return;
    Gtk::Widget* watched = rows_.empty() ? nullptr : rows_.front().wrapper;
    const std::size_t page = static_cast<std::size_t>(transcript_rules::kPageRows);
    const std::size_t from = firstBuilt_ > page ? firstBuilt_ - page : 0;
    for (std::size_t i = firstBuilt_; i-- > from;) {
        Row row = makeRow(transcript[i]);
        older_.append(*row.wrapper);
        rows_.push_front(row);
    }
    older_.set_visible(true);
    firstBuilt_ = from;
    // Rows added above push what is on screen down by their height, and their text may settle
    // to other heights frames later: the row on screen is held where it is after each layout
    // (never measured here, which would lay out the whole column at once). A view at the bottom
    // keeps the bottom in view instead.
    if (followPending_ || nearBottom_ || !watched) return;
    pagingPending_ = true;
    holdAnchor(*watched);
}

std::optional<double> TranscriptView::anchorY() const {
    if (!anchorRow_ || !column_) return std::nullopt;
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    graphene_point_t at;
    if (!gtk_widget_compute_point(const_cast<GtkWidget*>(anchorRow_->gobj()),
                                  const_cast<GtkWidget*>(GTK_WIDGET(column_->gobj())), &origin,
                                  &at)) {
        return std::nullopt;
    }
    return at.y;
}

void TranscriptView::holdAnchor(Gtk::Widget& row) {
    Glib::RefPtr<Gdk::FrameClock> clock = scroller_.get_frame_clock();
    if (!clock) {
        pagingPending_ = false;
        return;
    }
    // Where it sits now, in the layout on screen; the new rows are not allocated yet.
    Gtk::Widget* before = anchorRow_;
    anchorRow_ = &row;
    const std::optional<double> y = anchorY();
    if (!y) {
        anchorRow_ = before;
        if (!anchorRow_) pagingPending_ = false;
        return;
    }
    anchorOffset_ = *y - scroller_.get_vadjustment()->get_value();
    if (!anchorLayout_.connected()) {
        // After the window's own layout, so the rows have their new places.
        anchorLayout_ = clock->signal_layout().connect(
            sigc::mem_fun(*this, &TranscriptView::restoreAnchor), true);
    }
}

void TranscriptView::releaseAnchor() {
    anchorLayout_.disconnect();
    anchorRow_ = nullptr;
}

void TranscriptView::restoreAnchor() {
    pagingPending_ = false;
    if (!anchorRow_ || followPending_ || jumping_) {
        releaseAnchor();
        return;
    }
    const std::optional<double> y = anchorY();
    if (!y) return;
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    const double top = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
    const double target = std::clamp(*y - anchorOffset_, 0.0, top);
    if (std::abs(target - adjustment->get_value()) < 0.5) return;
    // Set outside the viewport's allocation, so the layout this queues places the content anew.
    restoring_ = true;
    adjustment->set_value(target);
    restoring_ = false;
}

MessageBubble* TranscriptView::messageRow(std::size_t indexFromNewest) {
    if (indexFromNewest >= rows_.size()) return nullptr;
    return rows_[rows_.size() - 1 - indexFromNewest].bubble;
}

void TranscriptView::updateIdleScreen() {
    const bool empty = controller_->transcript().empty();
    if (empty && !idle_) {
        idle_ = Gtk::make_managed<StarterTasksView>(controller_);
        idle_->setPaneWidth(metrics_.width);
        idle_->signalTaskChosen().connect(
            sigc::track_obj([this](const AgentTemplate& task) { taskChosen_.emit(task); }, *this));
        idleSlot_.append(*idle_);
    } else if (!empty && idle_) {
        idleSlot_.remove(*idle_);
        idle_ = nullptr;
    }
    idleSlot_.set_visible(idle_ != nullptr);
}

void TranscriptView::updateLiveTools() {
    const std::vector<ToolEvent>& events = controller_->liveToolEvents();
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
    toolsRow_->set_visible(liveTools_ != nullptr);
}

void TranscriptView::updateLiveAnswer() {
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
            streamingWrapper_ = qvAppear(*streaming_, 0);
            liveSlot_.append(*streamingWrapper_);
        } else {
            // The same bubble grows in place; only the paragraph that changed is laid out again.
            live.id = streaming_->message().id;
            live.date = streaming_->message().date;
            streaming_->update(live, true);
        }
    } else if (streaming_) {
        liveSlot_.remove(*streamingWrapper_);
        streaming_ = nullptr;
        streamingWrapper_ = nullptr;
    }

    if (typing && !typing_) {
        typing_ = Gtk::make_managed<TypingIndicator>(controller_->providerID());
        typingWrapper_ = qvAppear(*typing_, 0);
        liveSlot_.append(*typingWrapper_);
    } else if (!typing && typing_) {
        liveSlot_.remove(*typingWrapper_);
        typing_ = nullptr;
        typingWrapper_ = nullptr;
    }
    liveSlot_.set_visible(streaming_ != nullptr || typing_ != nullptr);
}

// ---- Layout inputs ---------------------------------------------------------------------------

void TranscriptView::setMetrics(ChatPaneMetrics metrics) {
    const bool changed = !(metrics == metrics_);
    metrics_ = metrics;
    const int padding = static_cast<int>(ChatMetrics::sidePadding(metrics_.width));
    content_.set_margin_start(padding);
    content_.set_margin_end(padding);
    if (!changed) return;
    for (Row& row : rows_) row.bubble->setMetrics(metrics_);
    if (streaming_) streaming_->setMetrics(metrics_);
    if (idle_) idle_->setPaneWidth(metrics_.width);
}

void TranscriptView::setRailVisible(bool visible) {
    if (visible == railVisible_) return;
    railVisible_ = visible;
    updateLiveTools();
}

// ---- Following the bottom --------------------------------------------------------------------

void TranscriptView::showIdleFromTop() {
    followPending_ = false;
    releaseAnchor();
    setUnseen(false);
    scroller_.get_vadjustment()->set_value(0);
}

void TranscriptView::followBottom() {
    // An empty chat keeps its idle screen where the user reads it from.
    if (ids_.empty()) return;
    if (!nearBottom_) {
        setUnseen(true);
        return;
    }
    followPending_ = true;
    scrollToBottom();
    armFollowEnd();
}

void TranscriptView::armFollowEnd() {
    // Following lasts through the next full frame, whose layout allocates the new rows and
    // reports their height through the adjustment's `changed`.
    followFrames_ = 0;
    if (followTick_ != 0) return;
    followTick_ = scroller_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (++followFrames_ < 2) return true;
        followPending_ = false;
        followTick_ = 0;
        return false;
    });
}

void TranscriptView::scrollToBottom() {
    // The height the new rows add is known once the next layout reports it through `changed`,
    // which moves the view again while following; nothing is measured ahead of the layout.
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    configuring_ = true;
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    configuring_ = false;
}

void TranscriptView::onAdjustmentChanged() {
    if (configuring_) return;
    // The layout found a height other than the one measured ahead (or none could be measured):
    // correct the position, and allocate once more after this layout, which has already placed
    // the content at the old position.
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    // Long text laid out after the first frames changes its height by itself: a view that
    // showed the bottom keeps showing it.
    const bool wasAtBottom =
        lastUpper_ > 0 && adjustment->get_value() >= lastUpper_ - lastPage_ - 1 && !jumping_;
    lastUpper_ = adjustment->get_upper();
    lastPage_ = adjustment->get_page_size();
    // An empty chat's idle screen is read from its top: a width that makes it taller (the preview
    // shown again, a narrower window) leaves the view where the user had it, not at its end.
    if (ids_.empty() && !followPending_) {
        toBottom_ = false;
        return;
    }
    if (!(followPending_ || ((wasAtBottom || toBottom_) && !anchorRow_))) return;
    // A value set here, inside the viewport's allocation, leaves the content where that
    // allocation put it: the bottom is shown once the layout is done.
    toBottom_ = true;
    Glib::RefPtr<Gdk::FrameClock> clock = scroller_.get_frame_clock();
    if (!clock) {
        toBottom_ = false;
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        return;
    }
    if (!bottomLayout_.connected()) {
        bottomLayout_ = clock->signal_layout().connect(
            [this] {
                bottomLayout_.disconnect();
                if (!toBottom_) return;
                toBottom_ = false;
                Glib::RefPtr<Gtk::Adjustment> a = scroller_.get_vadjustment();
                a->set_value(a->get_upper() - a->get_page_size());
            },
            true);
    }
    clock->request_phase(Gdk::FrameClock::Phase::LAYOUT);
}

void TranscriptView::onValueChanged() {
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    const double value = adjustment->get_value();
    const double page = adjustment->get_page_size();
    // The user moved the view: the held row stays where they put it.
    if (anchorRow_ && !restoring_) {
        if (std::optional<double> y = anchorY()) anchorOffset_ = *y - value;
    }
    if (!jumping_) {
        const double bottomEdge =
            adjustment->get_upper() - transcript_rules::kContentPadding - value;
        nearBottom_ = transcript_rules::isNearBottom(bottomEdge, page);
        if (nearBottom_) setUnseen(false);
        // Back at the bottom, the bottom is what stays in view.
        if (nearBottom_ && !restoring_ && !pagingPending_) releaseAnchor();
    }
    scrolledUnder_.emit(
        transcript_rules::isScrolledUnder(transcript_rules::kContentPadding - value));
    // Older rows are built while the user nears the top, one page at a time.
    if (value < page && firstBuilt_ > 0 && !pagingIdle_.connected() && !pagingPending_) {
        pagingIdle_ = Glib::signal_idle().connect(sigc::track_obj(
            [this] {
                buildOlderRows();
                return false;
            },
            *this));
    }
}

void TranscriptView::setUnseen(bool unseen) {
    hasUnseen_ = unseen;
    jump_.set_visible(unseen);
}

void TranscriptView::jumpToLatest() {
    releaseAnchor();
    toBottom_ = false;
    setUnseen(false);
    nearBottom_ = true;
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    const double from = adjustment->get_value();
    jumping_ = true;
    jumpAnimation_ = Animation::spring(scroller_, 0, 1, Motion::snappy, [this, from](double t) {
        Glib::RefPtr<Gtk::Adjustment> a = scroller_.get_vadjustment();
        const double to = a->get_upper() - a->get_page_size();
        a->set_value(from + (to - from) * t);
        if (t >= 1) jumping_ = false;
    });
    jumpAnimation_.play();
}

}  // namespace qv
