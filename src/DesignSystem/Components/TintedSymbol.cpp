/*
 * Draws a themed icon in a single colour, centred in the widget. The symbol name is mapped to an
 * icon name once, at construction, while the tint is resolved on each draw, so a new tint or
 * appearance needs only a redraw.
 */
#include "DesignSystem/Components/TintedSymbol.h"

#include <cmath>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

// The icon name is looked up from the member, since the parameter has been moved from by then;
// this relies on systemImage_ being declared before iconName_.
TintedSymbol::TintedSymbol(std::string systemImage, double pointSize, AdaptiveColor tint)
    : systemImage_(std::move(systemImage)),
      iconName_(SymbolIcon::iconName(systemImage_)),
      pointSize_(pointSize),
      tint_(tint),
      observer_([this] { queue_draw(); }) {
    const int side = static_cast<int>(std::ceil(pointSize_));
    set_size_request(side, side);
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    a11y::decorative(*this);
}

void TintedSymbol::setTint(AdaptiveColor tint) {
    tint_ = tint;
    queue_draw();
}

void TintedSymbol::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width();
    const double h = get_height();
    // A point size of 15 in a widget 20 wide starts at 2.5.
    const double x = (w - pointSize_) / 2;
    const double y = (h - pointSize_) / 2;
    const Color color = drawing::resolve(tint_);
    // Foreground, then the error, warning and success colours of symbolic icons: all one tint.
    const GdkRGBA colors[4] = {drawing::gdkRgba(color), drawing::gdkRgba(color),
                               drawing::gdkRgba(color), drawing::gdkRgba(color)};
    GtkSnapshot* s = snapshot->gobj();
    // The symbol is drawn from the origin, so the origin is shifted for it; the matching restore
    // keeps that shift from later drawing.
    gtk_snapshot_save(s);
    const graphene_point_t origin = drawing::point(static_cast<float>(x), static_cast<float>(y));
    gtk_snapshot_translate(s, &origin);
    symbol::snapshot(
        s, get_display()->gobj(), iconName_, GTK_ICON_LOOKUP_FORCE_SYMBOLIC, pointSize_, pointSize_,
        get_scale_factor(),
        get_direction() == Gtk::TextDirection::RTL ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR, colors,
        4);
    gtk_snapshot_restore(s);
}

}  // namespace qv
