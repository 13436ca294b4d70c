/*
 * Lays out one child inside a margin and draws an outline around it that fades between a still
 * border and a turning sweep. A change of activity starts an animation that moves amount_, and the
 * snapshot uses that number as the weight of both looks. A frame callback requests redraws while
 * the sweep shows and may move; its need is checked again on mapping, activity changes, the end of
 * a fade and the observer's signal.
 */
#include "DesignSystem/Components/ActivityBorder.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "DesignSystem/AgentIndicatorRules.h"

namespace qv {
namespace {

// The margin on each side, used for layout, drawing and the sweep alike. Layout casts it to int,
// so it has to stay a whole number.
constexpr double kHalo = 3;

// Seconds between the Unix epoch and 1 January 2001, the reference date of the sweep's phase.
constexpr double kEpoch2001 = 978307200;

}  // namespace

ActivityBorder::ActivityBorder(Gtk::Widget& content, double cornerRadius)
    : cornerRadius_(cornerRadius), observer_([this] {
          // Reduced motion is read afresh here, so the frame callback stops or starts with it.
          updateTicking();
          queue_draw();
      }) {
    setChild(&content);
    signal_map().connect(sigc::mem_fun(*this, &ActivityBorder::updateTicking));
    signal_unmap().connect(sigc::mem_fun(*this, &ActivityBorder::updateTicking));
}

ActivityBorder::~ActivityBorder() {
    // The callback holds a raw pointer to this object and must not outlive it.
    if (tick_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
}

void ActivityBorder::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // Starting from the current amount avoids a jump when a fade is reversed: from 0.4 towards 0,
    // v = 0.5 gives 0.2.
    const double from = amount_;
    const double to = active ? 1 : 0;
    fade_ = Animation::timed(*this, Theme::Activity::fade, 1, false, [this, from, to](double v) {
        amount_ = from + (to - from) * v;
        // The sweep stops redrawing once it has faded out.
        if (v >= 1) updateTicking();
        queue_draw();
    });
    fade_.play();
    // When switching off, amount_ is still above 0 here, so the sweep keeps turning until the
    // fade's last step checks again.
    updateTicking();
}

void ActivityBorder::setFocused(bool focused) {
    focused_ = focused;
    queue_draw();
}

// tick_ doubles as the running flag, with 0 for none, so a repeated call without a change does
// nothing.
void ActivityBorder::updateTicking() {
    // The sweep redraws every frame only while it can be seen and may move.
    const bool want = get_mapped() && (active_ || amount_ > 0) && !drawing::reduceMotion();
    if (want && tick_ == 0) {
        tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &ActivityBorder::onTick, this,
                                             nullptr);
    } else if (!want && tick_ != 0) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
        tick_ = 0;
    }
}

gboolean ActivityBorder::onTick(GtkWidget*, GdkFrameClock*, gpointer self) {
    static_cast<ActivityBorder*>(self)->queue_draw();
    return G_SOURCE_CONTINUE;
}

void ActivityBorder::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                   int& natural, int& minimumBaseline, int& naturalBaseline) const {
    // A negative size means no constraint and is passed on as -1. Otherwise the margin comes off
    // both sides: 100 leaves 94 for the child.
    const int inner = forSize < 0 ? -1 : std::max(0, forSize - 2 * int(kHalo));
    minimum = natural = 0;
    if (child_) {
        child_->measure(orientation, inner, minimum, natural, minimumBaseline, naturalBaseline);
    }
    minimum += 2 * int(kHalo);
    natural += 2 * int(kHalo);
    // The child's baselines are dropped, in line with the -1 it is given on allocation.
    minimumBaseline = naturalBaseline = -1;
}

void ActivityBorder::size_allocate_vfunc(int width, int height, int) {
    if (!child_) return;
    child_->size_allocate(
        Gtk::Allocation(int(kHalo), int(kHalo), std::max(0, width - 2 * int(kHalo)),
                        std::max(0, height - 2 * int(kHalo))),
        -1);
}

void ActivityBorder::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    // The child is drawn first, so the border lies over its edge.
    if (child_) snapshot_child(*child_, snapshot);

    const auto appearance = drawing::currentAppearance();
    const double w = get_width();
    const double h = get_height();
    const Rect pane{kHalo, kHalo, w - 2 * kHalo, h - 2 * kHalo};
    const Rect halo{0, 0, w, h};

    // The two looks share the opacity: at amount_ 0.25 the resting border is drawn with 0.75.
    const double rest = 1 - amount_;
    if (rest > 0) {
        const graphene_rect_t bounds = drawing::rect(0.f, 0.f, float(w), float(h));
        cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
        drawing::setSource(
            cr, Theme::resolve(focused_ ? Theme::focusRing : Theme::borderStandard, appearance),
            rest);
        drawing::strokeRoundedInside(cr, pane, cornerRadius_, 1);
        if (focused_) {
            drawing::setSource(cr, Theme::resolve(Theme::focusRingHalo, appearance), rest);
            // The radius grows with the margin to keep both curves concentric: a corner of 10 gets
            // a halo of 13.
            drawing::strokeRoundedInside(cr, halo, cornerRadius_ + kHalo, kHalo);
        }
        cairo_destroy(cr);
    }

    if (amount_ > 0) {
        // The outline's pixels are worked out once per size; a frame only turns its colours.
        const int scale = get_scale_factor();
        if (!sweep_ || !sweep_->fits(get_width(), get_height(), scale)) {
            sweep_.emplace(get_width(), get_height(), scale, cornerRadius_, kHalo);
        }
        double start = 0;
        // A single colour makes the outline uniform, so the start angle can stay 0.
        if (drawing::reduceMotion()) {
            const Color tint = Theme::resolve(Theme::Activity::staticTint, appearance);
            sweep_->setColours({&tint, 1});
        } else {
            std::array<Color, Theme::Activity::sweep.size()> colours;
            for (std::size_t i = 0; i < colours.size(); ++i)
                colours[i] = Theme::resolve(Theme::Activity::sweep[i], appearance);
            sweep_->setColours(colours);
            // The angle comes from the clock and not from a frame count, so dropped frames do not
            // slow the turn.
            start = AgentIndicatorMetrics::sweepAngleDegrees(g_get_real_time() / 1e6 - kEpoch2001);
        }
        sweep_->append(snapshot->gobj(), start, amount_);
    }
}

}  // namespace qv
