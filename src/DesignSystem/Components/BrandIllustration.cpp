/*
 * Paints a raised tile behind the app mark. Each snapshot draws from back to front: the shadows,
 * the surface, the border, then the mark as a child widget. The observer queues a redraw, and the
 * colours are resolved again during it.
 */
#include "DesignSystem/Components/BrandIllustration.h"

#include "DesignSystem/CardStyle.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"

namespace qv {

BrandIllustration::BrandIllustration(double size)
    : size_(size),
      mark_(size * 0.58, LivingTabMark::Style::Gradient, true),
      observer_([this] { queue_draw(); }) {
    drawing::squareTile(*this, mark_, size);
    a11y::decorative(*this);
}

void BrandIllustration::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* s = snapshot->gobj();
    // Read once, so that all layers of one drawing use the same appearance.
    const auto appearance = drawing::currentAppearance();
    const Rect tile{0, 0, double(get_width()), double(get_height())};
    for (const ShadowLayer& layer : CardStyle::elevation(false)) {
        drawing::outsetShadow(s, tile, cornerRadius(), Theme::resolve(layer.color, appearance),
                              layer.offsetX, layer.offsetY, layer.radius);
    }
    drawing::fillRounded(s, tile, cornerRadius(),
                         Theme::resolve(Theme::elevatedSurface, appearance));
    drawing::strokeRoundedInside(s, tile, cornerRadius(), 1,
                                 Theme::resolve(Theme::borderSubtle, appearance));
    Gtk::Box::snapshot_vfunc(snapshot);
}

}  // namespace qv
