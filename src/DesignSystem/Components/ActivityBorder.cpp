#include "DesignSystem/Components/ActivityBorder.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "DesignSystem/AgentIndicatorRules.h"

namespace qv {
namespace {

constexpr double kHalo = 3;

// Seconds between the Unix epoch and 1 January 2001, the reference date of the sweep's phase.
constexpr double kEpoch2001 = 978307200;

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// A stroke inside the shape's edge: the path runs half a line width in.
void strokeInside(cairo_t* cr, const Rect& r, double radius, double width) {
    roundedRectPath(cr, r.insetBy(width / 2), std::max(0.0, radius - width / 2));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

Color mix(const Color& a, const Color& b, double t) {
    auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
            a.alpha + (b.alpha - a.alpha) * t};
}

// Cairo has no angular gradient: build one from thin wedges of a mesh around the centre.
cairo_pattern_t* conicSweep(const Rect& area, double startDegrees, Appearance appearance) {
    const auto& stops = Theme::Activity::sweep;
    std::array<Color, Theme::Activity::sweep.size()> colours;
    for (std::size_t i = 0; i < stops.size(); ++i)
        colours[i] = Theme::resolve(stops[i], appearance);
    auto colourAt = [&](double f) {
        const double scaled = f * (stops.size() - 1);
        const auto i = std::min<std::size_t>(static_cast<std::size_t>(scaled), stops.size() - 2);
        return mix(colours[i], colours[i + 1], scaled - i);
    };

    const double cx = area.midX();
    const double cy = area.midY();
    const double reach = std::hypot(area.width, area.height);
    // 0 degrees points to the trailing edge and angles turn clockwise, as y grows downwards.
    const double start = startDegrees * std::numbers::pi / 180;
    constexpr int kWedges = 72;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int k = 0; k < kWedges; ++k) {
        const double f0 = double(k) / kWedges;
        const double f1 = double(k + 1) / kWedges;
        const double a0 = start + f0 * 2 * std::numbers::pi;
        const double a1 = start + f1 * 2 * std::numbers::pi;
        const Color c0 = colourAt(f0);
        const Color c1 = colourAt(f1);
        const Color mid = colourAt((f0 + f1) / 2);
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a0), cy + reach * std::sin(a0));
        cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a1), cy + reach * std::sin(a1));
        const Color corners[3] = {mid, c0, c1};
        for (int j = 0; j < 3; ++j) {
            cairo_mesh_pattern_set_corner_color_rgba(mesh, j, corners[j].redFraction(),
                                                     corners[j].greenFraction(),
                                                     corners[j].blueFraction(), corners[j].alpha);
        }
        cairo_mesh_pattern_end_patch(mesh);
    }
    return mesh;
}

}  // namespace

ActivityBorder::ActivityBorder(Gtk::Widget& content, double cornerRadius)
    : cornerRadius_(cornerRadius), observer_([this] {
          updateTicking();
          queue_draw();
      }) {
    setChild(&content);
    signal_map().connect(sigc::mem_fun(*this, &ActivityBorder::updateTicking));
    signal_unmap().connect(sigc::mem_fun(*this, &ActivityBorder::updateTicking));
}

ActivityBorder::~ActivityBorder() {
    if (tick_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
}

void ActivityBorder::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    const double from = amount_;
    const double to = active ? 1 : 0;
    fade_ = Animation::timed(*this, Theme::Activity::fade, 1, false, [this, from, to](double v) {
        amount_ = from + (to - from) * v;
        // The sweep stops redrawing once it has faded out.
        if (v >= 1) updateTicking();
        queue_draw();
    });
    fade_.play();
    updateTicking();
}

void ActivityBorder::setFocused(bool focused) {
    focused_ = focused;
    queue_draw();
}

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
    const int inner = forSize < 0 ? -1 : std::max(0, forSize - 2 * int(kHalo));
    minimum = natural = 0;
    if (child_) {
        child_->measure(orientation, inner, minimum, natural, minimumBaseline, naturalBaseline);
    }
    minimum += 2 * int(kHalo);
    natural += 2 * int(kHalo);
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
    if (child_) snapshot_child(*child_, snapshot);

    const auto appearance = drawing::currentAppearance();
    const double w = get_width();
    const double h = get_height();
    const Rect pane{kHalo, kHalo, w - 2 * kHalo, h - 2 * kHalo};
    const Rect halo{0, 0, w, h};
    const graphene_rect_t bounds = drawing::rect(0.f, 0.f, float(w), float(h));
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);

    const double rest = 1 - amount_;
    if (rest > 0) {
        drawing::setSource(
            cr, Theme::resolve(focused_ ? Theme::focusRing : Theme::borderStandard, appearance),
            rest);
        strokeInside(cr, pane, cornerRadius_, 1);
        if (focused_) {
            drawing::setSource(cr, Theme::resolve(Theme::focusRingHalo, appearance), rest);
            strokeInside(cr, halo, cornerRadius_ + kHalo, kHalo);
        }
    }

    if (amount_ > 0) {
        // The outline: a soft glow just outside the pane, and the line itself.
        cairo_pattern_t* source = nullptr;
        if (drawing::reduceMotion()) {
            const Color tint = Theme::resolve(Theme::Activity::staticTint, appearance);
            source = cairo_pattern_create_rgba(tint.redFraction(), tint.greenFraction(),
                                               tint.blueFraction(), tint.alpha);
        } else {
            const double now = g_get_real_time() / 1e6 - kEpoch2001;
            source = conicSweep(halo, AgentIndicatorMetrics::sweepAngleDegrees(now), appearance);
        }
        cairo_push_group(cr);
        cairo_set_source(cr, source);
        strokeInside(cr, halo, cornerRadius_ + kHalo, kHalo);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.22 * amount_);
        cairo_push_group(cr);
        cairo_set_source(cr, source);
        strokeInside(cr, pane, cornerRadius_, 1.6);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, amount_);
        cairo_pattern_destroy(source);
    }
    cairo_destroy(cr);
}

}  // namespace qv
