/*
 * Draws a filled circle over a soft glow, plus a ring when pulse is on, centred in the widget's
 * area. The glow and ring sizes are worked out from the pulse flag at draw time, so a change of
 * flag or appearance needs only a redraw.
 */
#include "DesignSystem/Components/StatusDot.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"

#include <cmath>

namespace qv {

StatusDot::StatusDot(AdaptiveColor color, bool pulse, double size, std::optional<std::string> label)
    : color_(color), pulse_(pulse), size_(size), observer_([this] { queue_draw(); }) {
    const int side = static_cast<int>(std::ceil(size));
    set_size_request(side, side);
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    // Tooltips take plain text: the label may carry a site name.
    set_tooltip_text(label.value_or(""));
    if (label) {
        a11y::setLabel(*this, *label);
    } else {
        a11y::decorative(*this);
    }
}

void StatusDot::setPulse(bool pulse) {
    pulse_ = pulse;
    queue_draw();
}

void StatusDot::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* s = snapshot->gobj();
    const Color color = drawing::resolve(color_);
    // Centred from the real allocation, as the request is rounded up: a size of 7.5 asks for 8
    // pixels and starts at 0.25.
    const Rect dot{(get_width() - size_) / 2, (get_height() - size_) / 2, size_, size_};
    const double radius = size_ / 2;
    Color glow = color;
    glow.alpha *= 0.6;
    drawing::outsetShadow(s, dot, radius, glow, 0, 0, glowRadius());
    drawing::fillRounded(s, dot, radius, color);
    if (pulse_) {
        // On the dot's edge: 1.5 inside to 1.5 outside.
        const Rect ring = dot.insetBy(-ringWidth() / 2);
        // For a dot of size 8 the ring's rectangle is 11 across, hence a corner radius of 5.5.
        drawing::strokeRoundedInside(s, ring, ring.width / 2, ringWidth(), color, 0.35);
    }
}

}  // namespace qv
