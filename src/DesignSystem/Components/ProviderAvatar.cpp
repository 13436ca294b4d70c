/*
 * Paints a round provider badge and surrounds it with a ring and an orbiting dot that follow the
 * agent's state. The constructor, setState() and setActive() lead to rebuild(), which asks
 * ProviderAvatarLayers::of() what to show and creates, keeps or drops the child widgets to match.
 * The badge sits inside pulse_, so the avatar's own children are ring, dot and pulse, from back to
 * front. They share the avatar's whole area, and ring and dot paint past it without affecting
 * layout. The avatar owns these children while GTK holds them by parent, so releaseLayers() must
 * unparent them before they are deleted.
 */
#include "DesignSystem/Components/ProviderAvatar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DesignSystem/BrandMark.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/QVPulse.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {
namespace {

constexpr AdaptiveColor kWhite{Color::rgb(0xFFFFFF), Color::rgb(0xFFFFFF)};

// Rings and the orbiting dot reach past the avatar's square; cairo gets room to draw there.
cairo_t* cairoWithMargin(GtkSnapshot* s, double width, double height, double margin) {
    // The bounds start at minus the margin but the origin stays at the widget's top left corner,
    // so callers keep drawing in widget coordinates. The caller owns the returned context and has
    // to destroy it.
    const graphene_rect_t bounds = drawing::rect(
        static_cast<float>(-margin), static_cast<float>(-margin),
        static_cast<float>(width + 2 * margin), static_cast<float>(height + 2 * margin));
    return gtk_snapshot_append_cairo(s, &bounds);
}

void strokeCircle(cairo_t* cr, double cx, double cy, double radius, double lineWidth,
                  const Color& color, double opacity) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, lineWidth);
    drawing::setSource(cr, color, opacity);
    cairo_stroke(cr);
}

}  // namespace

BreathingRing::BreathingRing(AdaptiveColor tint)
    : LoopingMark(TimedCurve{curves::kEaseOut, 1.1}, false), tint_(tint) {}

double BreathingRing::scale() const {
    return drawing::reduceMotion() ? 1.12 : 1 + 0.3 * progress();
}

double BreathingRing::opacity() const {
    return drawing::reduceMotion() ? 0.45 : 0.7 * (1 - progress());
}

void BreathingRing::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width();
    const double h = get_height();
    // On a 40 x 40 area the ring ends at radius 20 x 1.3 = 26 plus half of a 2.6 line, so 7.3 past
    // the edge; the margin is 0.2 x 40 + 2 = 10. A larger end scale needs a larger margin.
    cairo_t* cr = cairoWithMargin(snapshot->gobj(), w, h, 0.2 * std::max(w, h) + 2);
    const double strokeOpacity = drawing::reduceMotion() ? 0.45 : 0.6;
    const double s = scale();
    // The centre has to become the origin before scaling, or it would drift as the ring grows. The
    // line is scaled too, from 2 to 2.6 at full progress.
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, s, s);
    // Two opacities multiply: at progress 0 the stroke has 0.6 x 0.7 = 0.42, at progress 1
    // nothing. Under reduced motion it rests at 0.45 x 0.45, about 0.2.
    strokeCircle(cr, 0, 0, std::min(w, h) / 2, 2, drawing::resolve(tint_),
                 strokeOpacity * opacity());
    cairo_destroy(cr);
}

OrbitDot::OrbitDot(AdaptiveColor tint, double size)
    : LoopingMark(TimedCurve{curves::kLinear, 1.4}, false), tint_(tint), size_(size) {}

void OrbitDot::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width();
    const double h = get_height();
    const double d = diameter();
    // The dot's centre runs on a circle of radius size_ / 2, so half the dot lies outside a square
    // of that size; one diameter of margin covers it.
    cairo_t* cr = cairoWithMargin(snapshot->gobj(), w, h, d);
    cairo_translate(cr, w / 2, h / 2);
    // y grows downwards, so a positive angle turns clockwise on screen.
    cairo_rotate(cr, angle());
    cairo_new_path(cr);
    // Placed at the top of the rotated system: angle 0 leaves it there, progress 0.25 brings it to
    // the right edge.
    cairo_arc(cr, 0, -size_ / 2, d / 2, 0, 2 * std::numbers::pi);
    drawing::setSource(cr, drawing::resolve(tint_));
    cairo_fill(cr);
    cairo_destroy(cr);
}

// The ring after a run: approval, done or failed, at half opacity just outside the badge.
class ProviderAvatar::StillRing : public Gtk::Widget {
public:
    explicit StillRing(ThemeToken color) : color_(color), observer_([this] { queue_draw(); }) {
        set_can_target(false);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        const double w = get_width();
        const double h = get_height();
        // On a 40 x 40 area the line's outer edge is at 21 x 1.12 = 23.52, or 3.52 past the
        // square; the margin is 0.1 x 40 + 3 = 7.
        cairo_t* cr = cairoWithMargin(snapshot->gobj(), w, h, 0.1 * std::max(w, h) + 3);
        cairo_translate(cr, w / 2, h / 2);
        cairo_scale(cr, 1.12, 1.12);
        strokeCircle(cr, 0, 0, std::min(w, h) / 2, 2,
                     Theme::resolve(color_, drawing::currentAppearance()), 0.5);
        cairo_destroy(cr);
    }

private:
    ThemeToken color_;
    AppearanceObserver observer_;
};

// The gradient disc with the provider's mark, or a sparkle when the provider has none.
class ProviderAvatar::Badge : public Gtk::Widget {
public:
    Badge(double size, std::optional<BrandMarkID> mark)
        : size_(size), mark_(mark), observer_([this] { queue_draw(); }) {
        set_can_target(false);
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        GtkSnapshot* s = snapshot->gobj();
        const auto appearance = drawing::currentAppearance();
        const double w = get_width();
        const double h = get_height();
        // At size 40 the disc is 32.8 across and centred, which leaves 3.6 on each side.
        const double side = 0.82 * size_;
        const Rect disc{(w - side) / 2, (h - side) / 2, side, side};
        drawing::fillRoundedGradient(s, disc, side / 2, Theme::resolve(Theme::accent, appearance),
                                     Theme::resolve(Theme::accentDeep, appearance));
        if (mark_) {
            const double pad = 0.26 * size_;
            const graphene_rect_t bounds = drawing::rect(disc.x, disc.y, disc.width, disc.height);
            cairo_t* cr = gtk_snapshot_append_cairo(s, &bounds);
            drawing::appendPath(cr, BrandMark{*mark_}.path(disc.insetBy(pad)));
            cairo_set_source_rgb(cr, 1, 1, 1);
            // With the winding rule, subpaths that run the same way fill as one shape where they
            // overlap; even-odd would leave holes there.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
            cairo_destroy(cr);
        } else {
            drawSparkle(s, w, h);
        }
    }

private:
    void drawSparkle(GtkSnapshot* s, double w, double h) {
        const double glyph = 0.46 * size_;
        const GdkRGBA white = drawing::gdkRgba(kWhite.light);
        // A symbolic icon can use separate foreground, error, warning and success colours; all
        // four are white so that no part of it stands out.
        const GdkRGBA colors[4] = {white, white, white, white};
        gtk_snapshot_save(s);
        const graphene_point_t origin = drawing::point((w - glyph) / 2, (h - glyph) / 2);
        gtk_snapshot_translate(s, &origin);
        symbol::snapshot(s, get_display()->gobj(), SymbolIcon::iconName("sparkle"),
                         GTK_ICON_LOOKUP_FORCE_SYMBOLIC, glyph, glyph, get_scale_factor(),
                         GTK_TEXT_DIR_LTR, colors, 4);
        gtk_snapshot_restore(s);
    }

    double size_;
    std::optional<BrandMarkID> mark_;
    AppearanceObserver observer_;
};

ProviderAvatar::ProviderAvatar(double size, std::optional<std::string> providerID, bool active,
                               AgentState state)
    : size_(size), providerID_(std::move(providerID)), active_(active), state_(state) {
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    a11y::decorative(*this);
    // A managed avatar is destroyed by GTK, which checks for children before our destructor runs.
    destroyed_ = signal_destroy().connect(sigc::mem_fun(*this, &ProviderAvatar::releaseLayers));
    rebuild();
}

ProviderAvatar::~ProviderAvatar() {
    // Deleting the avatar emits "destroy" from the base destructor, after the layers are gone.
    destroyed_.disconnect();
    releaseLayers();
}

void ProviderAvatar::releaseLayers() {
    // The badge is not listed because its parent is pulse_. The parent check lets this run on
    // "destroy" and again in the destructor: the second time no layer has the avatar as parent, so
    // nothing happens.
    for (Gtk::Widget* child :
         {static_cast<Gtk::Widget*>(ring_.get()), static_cast<Gtk::Widget*>(orbit_.get()),
          static_cast<Gtk::Widget*>(pulse_.get())}) {
        if (child && child->get_parent() == this) child->unparent();
    }
}

void ProviderAvatar::setState(AgentState state) {
    if (state == state_) return;
    state_ = state;
    rebuild();
}

void ProviderAvatar::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    rebuild();
}

// False while unmapped or under reduced motion even if layers().pulse is set, because QVPulse
// stops its animation then.
bool ProviderAvatar::pulsing() const { return pulse_ && pulse_->isPulsing(); }

// Layers that stay the same are left in place, so a breathing ring or orbiting dot does not start
// its loop over when a state change still asks for it. A missing badge_ marks the first pass.
void ProviderAvatar::rebuild() {
    const auto previous = layers_;
    const bool first = !badge_;
    layers_ = ProviderAvatarLayers::of(
        providerID_ ? std::optional<std::string_view>(*providerID_) : std::nullopt, active_,
        state_);

    if (first || previous.ring != layers_.ring) {
        if (ring_) ring_->unparent();
        ring_.reset();
        using Ring = ProviderAvatarLayers::Ring;
        switch (layers_.ring) {
            case Ring::None:
                break;
            case Ring::Breathing:
                ring_ = std::make_unique<BreathingRing>(Theme::adaptive(Theme::accent));
                break;
            case Ring::Approval:
                ring_ = std::make_unique<StillRing>(Theme::warning);
                break;
            case Ring::Done:
                ring_ = std::make_unique<StillRing>(Theme::success);
                break;
            case Ring::Failed:
                ring_ = std::make_unique<StillRing>(Theme::danger);
                break;
        }
        // A new state's ring comes in with the smooth spring rather than snapping.
        ringFade_ = Animation{};
        // The old fade is dropped beforehand because its callback acts on whatever ring_ now holds
        // and would keep changing the new ring. The fade sets the widget's opacity, which
        // multiplies with the one the ring draws with.
        if (ring_ && !first && get_mapped() && !drawing::reduceMotion()) {
            ring_->set_opacity(0);
            ringFade_ = Animation::spring(*this, 0, 1, Motion::smooth, [this](double v) {
                if (ring_) ring_->set_opacity(std::clamp(v, 0.0, 1.0));
            });
            ringFade_.play();
        }
    }
    if (layers_.orbit && !orbit_) {
        orbit_ = std::make_unique<OrbitDot>(Theme::adaptive(Theme::accent), size_);
    } else if (!layers_.orbit && orbit_) {
        orbit_->unparent();
        orbit_.reset();
    }
    if (!badge_) {
        // The mark is taken on the first pass only; providerID_ does not change afterwards, so
        // later passes need not compare it.
        badge_ = std::make_unique<Badge>(size_, layers_.mark);
        pulse_ = std::make_unique<QVPulse>(*badge_, layers_.pulse);
    }

    // Back to front: ring, orbit, badge. Re-parenting in order keeps the stacking.
    for (Gtk::Widget* child :
         {static_cast<Gtk::Widget*>(ring_.get()), static_cast<Gtk::Widget*>(orbit_.get()),
          static_cast<Gtk::Widget*>(pulse_.get())}) {
        if (child) child->insert_at_end(*this);
    }
    pulse_->setActive(layers_.pulse);
    queue_allocate();
}

Gtk::SizeRequestMode ProviderAvatar::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ProviderAvatar::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    // Rounded up, so a size of 27.5 asks for 28. The layers play no part, so a state change leaves
    // the requested size alone.
    minimum = natural = static_cast<int>(std::ceil(size_));
    minimumBaseline = naturalBaseline = -1;
}

void ProviderAvatar::size_allocate_vfunc(int width, int height, int) {
    // The shared allocation gives the layers one common centre, which is what lines up ring, dot
    // and badge.
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        child->size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    }
}

}  // namespace qv
