#include "Views/Chat/TranscriptRows.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/root.h>

#include <optional>
#include <utility>

#include "Controllers/Chat/TranscriptRules.h"
#include "DesignSystem/Components/QVAppear.h"
#include "Views/Chat/LiveAnswerSlot.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/TranscriptFollower.h"

namespace qv {

TranscriptRows::TranscriptRows(std::shared_ptr<ChatController> controller,
                               TranscriptFollower& follower, LiveAnswerSlot& live,
                               Gtk::Widget& ticking)
    : controller_(std::move(controller)), follower_(follower), live_(live), ticking_(ticking) {
    older_.set_visible(false);
    rebuild();
}

TranscriptRows::~TranscriptRows() {
    pagingIdle_.disconnect();
    if (fillTick_ != 0) ticking_.remove_tick_callback(fillTick_);
    older_.clear();
    while (Gtk::Widget* child = messages_.get_first_child()) messages_.remove(*child);
}

bool TranscriptRows::appends(const std::vector<Uuid>& shown, std::size_t firstBuilt,
                             const std::vector<ChatMessage>& transcript) {
    // Messages are only ever appended to an open conversation; anything else is another one,
    // which has another first message.
    bool appended = shown.size() <= transcript.size() &&
                    (shown.empty() || transcript.front().id == shown.front());
    for (std::size_t i = firstBuilt; appended && i < shown.size(); ++i) {
        appended = transcript[i].id == shown[i];
    }
    return appended;
}

TranscriptRows::Row TranscriptRows::makeRow(const ChatMessage& message) {
    Row row;
    row.id = message.id;
    row.bubble =
        Gtk::make_managed<MessageBubble>(message, false, metrics_, controller_->providerID());
    row.wrapper = qvAppear(*row.bubble, 0);
    return row;
}

void TranscriptRows::reconcile() {
    const std::vector<ChatMessage>& transcript = controller_->transcript();
    if (!appends(ids_, firstBuilt_, transcript)) {
        rebuild();
        return;
    }
    const std::size_t before = ids_.size();
    for (std::size_t i = ids_.size(); i < transcript.size(); ++i) {
        ids_.push_back(transcript[i].id);
        std::optional<LiveAnswerSlot::Handover> streamed;
        if (i + 1 == transcript.size()) streamed = live_.handOver(transcript[i]);
        const Row row = streamed ? Row{transcript[i].id, streamed->holder, streamed->bubble}
                                 : makeRow(transcript[i]);
        messages_.append(*row.wrapper);
        // The transcript holds the streamed bubble now.
        if (streamed) row.wrapper->unreference();
        rows_.push_back(row);
    }
    if (ids_.size() != before) dropOutOfReach();
    messages_.set_visible(!rows_.empty());
}

void TranscriptRows::dropOutOfReach() {
    // At the bottom, a view keeps the rows a freshly opened one builds: a long run of messages
    // would otherwise leave every one built, and each layout and scroll would walk them all.
    // Rows let go are built again when the user scrolls up to them. A page of slack lets them
    // go a page at a time, as taking out the first row restyles every row after it.
    const std::size_t keep = static_cast<std::size_t>(transcript_rules::kInitialRows);
    const std::size_t slack = static_cast<std::size_t>(transcript_rules::kPageRows);
    if (!follower_.restingAtBottom() || rows_.size() <= keep + slack) {
        return;
    }
    Gtk::Root* root = messages_.get_root();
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

void TranscriptRows::rebuild() {
    follower_.forgetRows();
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

void TranscriptRows::scheduleFill() {
    if (fillTick_ != 0) {
        ticking_.remove_tick_callback(fillTick_);
        fillTick_ = 0;
    }
    if (firstBuilt_ == 0) return;
    // One page a frame, and only while on screen: a hidden transcript has nothing to fill.
    fillTick_ = ticking_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Wait for the layout of the rows added last: their height keeps the place.
        if (follower_.waitingForLayout()) return true;
        buildOlder();
        const bool more = firstBuilt_ > 0 &&
                          rows_.size() < static_cast<std::size_t>(transcript_rules::kInitialRows);
        if (!more) fillTick_ = 0;
        return more;
    });
}

void TranscriptRows::buildOlder() {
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
    follower_.keepInPlace(watched);
}

void TranscriptRows::nearTop() {
    // Older rows are built while the user nears the top, one page at a time.
    if (firstBuilt_ == 0 || pagingIdle_.connected()) return;
    pagingIdle_ = Glib::signal_idle().connect([this] {
        buildOlder();
        return false;
    });
}

void TranscriptRows::setMetrics(ChatPaneMetrics metrics) {
    metrics_ = metrics;
    for (Row& row : rows_) row.bubble->setMetrics(metrics_);
}

MessageBubble* TranscriptRows::row(std::size_t indexFromNewest) {
    if (indexFromNewest >= rows_.size()) return nullptr;
    return rows_[rows_.size() - 1 - indexFromNewest].bubble;
}

}  // namespace qv
