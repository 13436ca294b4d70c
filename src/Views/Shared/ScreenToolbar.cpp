/*
 * Sets up a horizontal row with fixed margins above and below and equal side margins, rounded from
 * the gutter to whole points.
 */
#include "Views/Shared/ScreenToolbar.h"

#include <algorithm>
#include <cmath>

namespace qv {

ScreenToolbar::ScreenToolbar(double gutter) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8) {
    add_css_class("qv-toolbar-row");
    set_hexpand(true);
    set_halign(Gtk::Align::FILL);
    set_valign(Gtk::Align::START);
    set_margin_top(16);
    set_margin_bottom(12);
    setGutter(gutter);
}

void ScreenToolbar::setGutter(double gutter) {
    const int points = static_cast<int>(std::lround(gutter));
    set_margin_start(points);
    set_margin_end(points);
}

double ScreenToolbar::gutterFor(double screenWidth) {
    // A width of 1000 gives 24; the limits apply below about 833 and above 1500.
    return std::clamp(0.024 * screenWidth, 20.0, 36.0);
}

void ScreenToolbar::appendSpacer() {
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    spacer->set_size_request(8, -1);
    append(*spacer);
}

}  // namespace qv
