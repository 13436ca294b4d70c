#include "Views/Chat/TranscriptFollower.h"

#include <gdkmm/frameclock.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Controllers/Chat/TranscriptRules.h"
#include "DesignSystem/Motion.h"

namespace qv {

TranscriptFollower::TranscriptFollower(Gtk::ScrolledWindow& scroller, Gtk::Widget& column,
                                       std::function<bool()> hasRows)
    : scroller_(scroller), column_(column), hasRows_(std::move(hasRows)) {
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    adjustment->signal_value_changed().connect(
        sigc::mem_fun(*this, &TranscriptFollower::onValueChanged));
    adjustment->signal_changed().connect(
        sigc::mem_fun(*this, &TranscriptFollower::onAdjustmentChanged));
}

TranscriptFollower::~TranscriptFollower() {
    releaseAnchor();
    bottomLayout_.disconnect();
    if (followTick_ != 0) scroller_.remove_tick_callback(followTick_);
    jumpAnimation_ = Animation();
}

void TranscriptFollower::follow() {
    // An empty chat keeps its idle screen where the user reads it from.
    if (!hasRows_()) return;
    if (!nearBottom_) {
        setUnseen(true);
        return;
    }
    followPending_ = true;
    scrollToBottom();
    armFollowEnd();
}

void TranscriptFollower::followFirst() {
    nearBottom_ = true;
    follow();
}

void TranscriptFollower::followOnShow() {
    followPending_ = true;
    armFollowEnd();
}

void TranscriptFollower::showTop() {
    followPending_ = false;
    releaseAnchor();
    setUnseen(false);
    scroller_.get_vadjustment()->set_value(0);
}

void TranscriptFollower::keepInPlace(Gtk::Widget* row) {
    // Rows added above push what is on screen down by their height, and their text may settle
    // to other heights frames later: the row on screen is held where it is after each layout
    // (never measured here, which would lay out the whole column at once). A view at the bottom
    // keeps the bottom in view instead.
    if (followPending_ || nearBottom_ || !row) return;
    pagingPending_ = true;
    holdAnchor(*row);
}

void TranscriptFollower::forgetRows() {
    releaseAnchor();
    pagingPending_ = false;
}

void TranscriptFollower::armFollowEnd() {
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

void TranscriptFollower::scrollToBottom() {
    // The height the new rows add is known once the next layout reports it through `changed`,
    // which moves the view again while following; nothing is measured ahead of the layout.
    Glib::RefPtr<Gtk::Adjustment> adjustment = scroller_.get_vadjustment();
    configuring_ = true;
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    configuring_ = false;
}

std::optional<double> TranscriptFollower::anchorY() const {
    if (!anchorRow_) return std::nullopt;
    graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    graphene_point_t at;
    if (!gtk_widget_compute_point(const_cast<GtkWidget*>(anchorRow_->gobj()),
                                  const_cast<GtkWidget*>(column_.gobj()), &origin, &at)) {
        return std::nullopt;
    }
    return at.y;
}

void TranscriptFollower::holdAnchor(Gtk::Widget& row) {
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
            sigc::mem_fun(*this, &TranscriptFollower::restoreAnchor), true);
    }
}

void TranscriptFollower::releaseAnchor() {
    anchorLayout_.disconnect();
    anchorRow_ = nullptr;
}

void TranscriptFollower::restoreAnchor() {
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

void TranscriptFollower::onAdjustmentChanged() {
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
    if (!hasRows_() && !followPending_) {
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

void TranscriptFollower::onValueChanged() {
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
    if (value < page && !pagingPending_) nearTop_.emit();
}

void TranscriptFollower::setUnseen(bool unseen) {
    hasUnseen_ = unseen;
    unseenChanged_.emit(unseen);
}

void TranscriptFollower::jumpToLatest() {
    // A fling still slowing down sets the view's place on every frame until it stops, and would
    // pull the view back from the bottom; turning kinetic scrolling off and on again ends it.
    if (scroller_.get_kinetic_scrolling()) {
        scroller_.set_kinetic_scrolling(false);
        scroller_.set_kinetic_scrolling(true);
    }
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
