/*
 * Computes the app mark's geometry from a rectangle or size, with proportions as fractions so that
 * it scales. Both outlines are built as DrawingPath elements in coordinates where y grows
 * downwards.
 */
#include "DesignSystem/LivingTabShape.h"

#include <algorithm>

namespace qv {

DrawingPath LivingTabShape::path(Rect rect) const {
    const Rect r = rect.insetBy(insetAmount);
    const double w = r.width;
    const double h = r.height;
    // The shorter side sets the corner size, while the step follows the height alone. A 200 by 100
    // rectangle gets 18 for both.
    const double c = 0.18 * std::min(w, h);
    const double step = 0.18 * h;

    DrawingPath p;
    p.moveTo({r.minX() + c, r.maxY()});
    p.quadTo({r.minX(), r.maxY()}, {r.minX(), r.maxY() - c});
    p.lineTo({r.minX(), r.minY() + c});
    p.quadTo({r.minX(), r.minY()}, {r.minX() + c, r.minY()});
    // The top edge slopes down from just left of the middle: at width and height 100, from (45, 0)
    // to (60, 18).
    p.lineTo({r.midX() - 0.05 * w, r.minY()});
    p.lineTo({r.midX() + 0.1 * w, r.minY() + step});
    p.lineTo({r.maxX() - c, r.minY() + step});
    p.quadTo({r.maxX(), r.minY() + step}, {r.maxX(), r.minY() + step + c});
    p.lineTo({r.maxX(), r.maxY() - c});
    p.quadTo({r.maxX(), r.maxY()}, {r.maxX() - c, r.maxY()});
    p.close();
    return p;
}

DrawingPath CommandSpark::path(Rect rect) const {
    // The control points scale the centre coordinates, which assumes the rectangle starts at the
    // origin, as the rectangle handed to a shape does; we translate to honour any other origin.
    const double mx = rect.width / 2;
    const double my = rect.height / 2;
    const Point o{rect.minX(), rect.minY()};
    auto at = [&](double x, double y) { return o + Point{x, y}; };

    DrawingPath p;
    p.moveTo(at(mx, 0));
    // Both controls lie on the centre lines, pulling the side inwards between two tips. The other
    // three curves mirror this one, 0.45 and 1.55 being equally far from 1, and the last ends at
    // the starting point.
    p.curveTo(at(mx, 0.45 * my), at(1.55 * mx, my), at(rect.width, my));
    p.curveTo(at(1.55 * mx, my), at(mx, 1.55 * my), at(mx, rect.height));
    p.curveTo(at(mx, 1.55 * my), at(0.45 * mx, my), at(0, my));
    p.curveTo(at(0.45 * mx, my), at(mx, 0.45 * my), at(mx, 0));
    return p;
}

// The floor of 1.4 holds for sizes below about 18.7.
double LivingTabMarkLayout::lineWidth(double size) { return std::max(0.075 * size, 1.4); }

Rect LivingTabMarkLayout::sparkFrame(double size) {
    const double side = 0.34 * size;
    return {(size - side) / 2, (size - side) / 2, side, side};
}

// Right and up, as y grows downwards.
Point LivingTabMarkLayout::sparkOffset(double size) { return {0.2 * size, -0.16 * size}; }

LivingTabMarkLayout::Spark LivingTabMarkLayout::spark(bool revealed, bool animated,
                                                      bool reduceMotion) {
    if (revealed || !animated || reduceMotion) return {1, 1};
    return {0.35, 0};
}

}  // namespace qv
