#include "DesignSystem/Components/DrawingSupport.h"

#include <adwaita.h>

#include <algorithm>

namespace qv {
namespace drawing {

Appearance currentAppearance() {
    return adw_style_manager_get_dark(adw_style_manager_get_default()) ? Appearance::Dark
                                                                       : Appearance::Light;
}

bool reduceMotion() {
    auto settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

Color resolve(const AdaptiveColor& color) { return color.resolve(currentAppearance()); }

GdkRGBA gdkRgba(const Color& color, double opacity) {
    return GdkRGBA{static_cast<float>(color.redFraction()), static_cast<float>(color.greenFraction()),
                   static_cast<float>(color.blueFraction()),
                   static_cast<float>(std::clamp(color.alpha * opacity, 0.0, 1.0))};
}

Gdk::RGBA rgba(const Color& color, double opacity) {
    Gdk::RGBA out;
    out.set_rgba(color.redFraction(), color.greenFraction(), color.blueFraction(),
                 std::clamp(color.alpha * opacity, 0.0, 1.0));
    return out;
}

void setSource(cairo_t* cr, const Color& color, double opacity) {
    cairo_set_source_rgba(cr, color.redFraction(), color.greenFraction(), color.blueFraction(),
                          std::clamp(color.alpha * opacity, 0.0, 1.0));
}

void appendPath(cairo_t* cr, const DrawingPath& path) {
    if (!path.empty() && path.elements().front().kind != DrawingPath::Element::Kind::Move) {
        cairo_move_to(cr, 0, 0);
    }
    for (const auto& e : path.elements()) {
        switch (e.kind) {
            case DrawingPath::Element::Kind::Move: cairo_move_to(cr, e.to.x, e.to.y); break;
            case DrawingPath::Element::Kind::Line: cairo_line_to(cr, e.to.x, e.to.y); break;
            case DrawingPath::Element::Kind::Cubic:
                cairo_curve_to(cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.to.x, e.to.y);
                break;
            case DrawingPath::Element::Kind::Close: cairo_close_path(cr); break;
        }
    }
}

GskRoundedRect roundedRect(const Rect& rect, double radius) {
    GskRoundedRect out;
    const graphene_rect_t bounds = drawing::rect(rect.x, rect.y, rect.width, rect.height);
    const float r = static_cast<float>(std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2));
    gsk_rounded_rect_init_from_rect(&out, &bounds, r);
    return out;
}

void fillRounded(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                 double opacity) {
    const auto shape = roundedRect(rect, radius);
    const GdkRGBA c = gdkRgba(color, opacity);
    gtk_snapshot_push_rounded_clip(snapshot, &shape);
    gtk_snapshot_append_color(snapshot, &c, &shape.bounds);
    gtk_snapshot_pop(snapshot);
}

void fillRoundedGradient(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& from,
                         const Color& to) {
    const auto shape = roundedRect(rect, radius);
    const GskColorStop stops[] = {{0.f, gdkRgba(from)}, {1.f, gdkRgba(to)}};
    const graphene_point_t start = drawing::point(static_cast<float>(rect.minX()),
                                                       static_cast<float>(rect.minY()));
    const graphene_point_t end = drawing::point(static_cast<float>(rect.maxX()),
                                                     static_cast<float>(rect.maxY()));
    gtk_snapshot_push_rounded_clip(snapshot, &shape);
    gtk_snapshot_append_linear_gradient(snapshot, &shape.bounds, &start, &end, stops, 2);
    gtk_snapshot_pop(snapshot);
}

void strokeRoundedInside(GtkSnapshot* snapshot, const Rect& rect, double radius, double width,
                         const Color& color, double opacity) {
    const auto shape = roundedRect(rect, radius);
    const float w = static_cast<float>(width);
    const float widths[4] = {w, w, w, w};
    const GdkRGBA c = gdkRgba(color, opacity);
    const GdkRGBA colors[4] = {c, c, c, c};
    gtk_snapshot_append_border(snapshot, &shape, widths, colors);
}

void outsetShadow(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                  double offsetX, double offsetY, double shadowRadius) {
    const auto shape = roundedRect(rect, radius);
    const GdkRGBA c = gdkRgba(color);
    gtk_snapshot_append_outset_shadow(snapshot, &shape, &c, static_cast<float>(offsetX),
                                      static_cast<float>(offsetY), 0.f,
                                      static_cast<float>(2 * shadowRadius));
}

}  // namespace drawing

AppearanceObserver::AppearanceObserver(std::function<void()> changed)
    : changed_(std::move(changed)) {
    styleHandler_ = g_signal_connect(adw_style_manager_get_default(), "notify::dark",
                                     G_CALLBACK(&AppearanceObserver::onNotify), this);
    if (GtkSettings* settings = gtk_settings_get_default()) {
        settingsHandler_ = g_signal_connect(settings, "notify::gtk-enable-animations",
                                            G_CALLBACK(&AppearanceObserver::onNotify), this);
    }
}

AppearanceObserver::~AppearanceObserver() {
    g_signal_handler_disconnect(adw_style_manager_get_default(), styleHandler_);
    if (settingsHandler_ != 0) g_signal_handler_disconnect(gtk_settings_get_default(), settingsHandler_);
}

void AppearanceObserver::onNotify(GObject*, GParamSpec*, gpointer self) {
    auto* observer = static_cast<AppearanceObserver*>(self);
    if (observer->changed_) observer->changed_();
}

ProgressAnimation::~ProgressAnimation() { stop(); }

void ProgressAnimation::start(Gtk::Widget& widget, double seconds, CubicBezier curve, bool repeat,
                              bool alternate, Callback onValue, std::function<void()> onDone) {
    stop();
    curve_ = curve;
    callback_ = std::move(onValue);
    done_ = std::move(onDone);
    // transfer full: the animation holds the target.
    AdwAnimationTarget* target =
        adw_callback_animation_target_new(&ProgressAnimation::onValue, this, nullptr);
    animation_ = adw_timed_animation_new(widget.gobj(), 0, 1, static_cast<guint>(seconds * 1000),
                                         target);
    auto* timed = ADW_TIMED_ANIMATION(animation_);
    adw_timed_animation_set_easing(timed, ADW_LINEAR);
    adw_timed_animation_set_repeat_count(timed, repeat ? 0 : 1);
    adw_timed_animation_set_alternate(timed, alternate);
    g_signal_connect(animation_, "done", G_CALLBACK(&ProgressAnimation::onDoneSignal), this);
    adw_animation_play(animation_);
}

void ProgressAnimation::stop() {
    if (!animation_) return;
    AdwAnimation* animation = animation_;
    animation_ = nullptr;
    g_signal_handlers_disconnect_by_data(animation, this);
    // Resetting first keeps "done" from firing into an owner that may be going away.
    adw_animation_reset(animation);
    g_object_unref(animation);
}

void ProgressAnimation::onValue(double value, gpointer self) {
    auto* me = static_cast<ProgressAnimation*>(self);
    if (me->animation_ && me->callback_) me->callback_(me->curve_.valueAt(value));
}

void ProgressAnimation::onDoneSignal(AdwAnimation*, gpointer self) {
    auto* me = static_cast<ProgressAnimation*>(self);
    auto done = me->done_;
    if (done) done();
}

}  // namespace qv
