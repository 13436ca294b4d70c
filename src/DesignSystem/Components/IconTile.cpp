/*
 * Paints a rounded background and lets the box draw the glyph over it. Colours are resolved on
 * each snapshot, so the observer only has to ask for a redraw when the appearance changes.
 */
#include "DesignSystem/Components/IconTile.h"

#include <cmath>

namespace qv {

namespace {
constexpr AdaptiveColor kWhite{Color::rgb(0xFFFFFF), Color::rgb(0xFFFFFF)};
}

// Glyph and corners scale with the tile: at size 50 the glyph is 23 and the corner radius 14. With
// `gradient` set, both `tint` and `surface` go unused in drawing.
IconTile::IconTile(std::string systemImage, AdaptiveColor tint,
                   std::optional<AdaptiveColor> surface, double size, bool gradient)
    : tint_(tint),
      surface_(surface),
      size_(size),
      gradient_(gradient),
      glyph_(std::move(systemImage), size * 0.46, gradient ? kWhite : tint),
      observer_([this] { queue_draw(); }) {
    drawing::squareTile(*this, glyph_, size);
}

IconTile::IconTile(std::string systemImage, Theme::Accent accent, double size)
    : IconTile(std::move(systemImage), Theme::adaptive(Theme::color(accent)),
               Theme::adaptive(Theme::soft(accent)), size, false) {}

void IconTile::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* s = snapshot->gobj();
    const Rect tile{0, 0, double(get_width()), double(get_height())};
    const auto appearance = drawing::currentAppearance();
    if (gradient_) {
        drawing::fillRoundedGradient(s, tile, cornerRadius(),
                                     Theme::resolve(Theme::accent, appearance),
                                     Theme::resolve(Theme::accentDeep, appearance));
    } else if (surface_) {
        drawing::fillRounded(s, tile, cornerRadius(), surface_->resolve(appearance));
    } else {
        // With no surface given, the tint itself at 12% opacity serves as the background.
        drawing::fillRounded(s, tile, cornerRadius(), tint_.resolve(appearance), 0.12);
    }
    // Must follow the fill, or the background would cover the glyph.
    Gtk::Box::snapshot_vfunc(snapshot);
}

}  // namespace qv
