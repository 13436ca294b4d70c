/*
 * Turns the app's own colours, rectangles and paths into what GTK's snapshot API and cairo draw
 * with. The rounded fills, the border and the shadow take their outline from one radius-limiting
 * helper, and colours go through converters that fold an opacity into the alpha. The shape helpers
 * take colours already resolved, so a caller resolves them again on each draw. The observer at the
 * end tells a caller when to redraw, since nothing here remembers what was drawn.
 */
#include "DesignSystem/Components/DrawingSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/ThemeCssProvider.h"

namespace qv {
namespace drawing {

Appearance currentAppearance() { return ThemeCssProvider::appearance(); }

bool reduceMotion() { return ReduceMotion::isOn(); }

// Reads the appearance at the moment of the call, so a kept result goes stale once the appearance
// changes.
Color resolve(const AdaptiveColor& color) { return color.resolve(currentAppearance()); }

// Opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.5 gives 0.25. The clamp keeps
// an opacity above 1 from pushing the alpha out of range.
GdkRGBA gdkRgba(const Color& color, double opacity) {
    return GdkRGBA{static_cast<float>(color.redFraction()),
                   static_cast<float>(color.greenFraction()),
                   static_cast<float>(color.blueFraction()),
                   static_cast<float>(std::clamp(color.alpha * opacity, 0.0, 1.0))};
}

Gdk::RGBA rgba(const Color& color, double opacity) {
    Gdk::RGBA out;
    out.set_rgba(color.redFraction(), color.greenFraction(), color.blueFraction(),
                 std::clamp(color.alpha * opacity, 0.0, 1.0));
    return out;
}

// The source stays set on `cr` until replaced, which the cairo overload of strokeRoundedInside
// relies on.
void setSource(cairo_t* cr, const Color& color, double opacity) {
    cairo_set_source_rgba(cr, color.redFraction(), color.greenFraction(), color.blueFraction(),
                          std::clamp(color.alpha * opacity, 0.0, 1.0));
}

// Adds to the path `cr` already holds; clearing it beforehand and filling or stroking it
// afterwards are left to the caller.
void appendPath(cairo_t* cr, const DrawingPath& path) {
    // A path that does not open with a move starts at the origin. Without a current point cairo
    // treats the first line as a move, and that segment would not be drawn.
    if (!path.empty() && path.elements().front().kind != DrawingPath::Element::Kind::Move) {
        cairo_move_to(cr, 0, 0);
    }
    for (const auto& e : path.elements()) {
        switch (e.kind) {
            case DrawingPath::Element::Kind::Move:
                cairo_move_to(cr, e.to.x, e.to.y);
                break;
            case DrawingPath::Element::Kind::Line:
                cairo_line_to(cr, e.to.x, e.to.y);
                break;
            case DrawingPath::Element::Kind::Cubic:
                cairo_curve_to(cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.to.x, e.to.y);
                break;
            case DrawingPath::Element::Kind::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

GskRoundedRect roundedRect(const Rect& rect, double radius) {
    GskRoundedRect out;
    // Qualified because the parameter `rect` hides the function of the same name.
    const graphene_rect_t bounds = drawing::rect(rect.x, rect.y, rect.width, rect.height);
    // Limits the radius to half the shorter side, so a 40 x 20 shape asked for 15 gets 10, and a
    // negative radius gives square corners. The sides must not be negative, since std::clamp needs
    // its lower bound to be no greater than its upper one.
    const float r =
        static_cast<float>(std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2));
    gsk_rounded_rect_init_from_rect(&out, &bounds, r);
    return out;
}

void fillRounded(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                 double opacity) {
    const auto shape = roundedRect(rect, radius);
    const GdkRGBA c = gdkRgba(color, opacity);
    // The colour node fills a plain rectangle; the clip is what rounds its corners. The push needs
    // the matching pop below, or later drawing would be clipped too.
    gtk_snapshot_push_rounded_clip(snapshot, &shape);
    gtk_snapshot_append_color(snapshot, &c, &shape.bounds);
    gtk_snapshot_pop(snapshot);
}

void fillRoundedGradient(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& from,
                         const Color& to) {
    const auto shape = roundedRect(rect, radius);
    const GskColorStop stops[] = {{0.f, gdkRgba(from)}, {1.f, gdkRgba(to)}};
    const graphene_point_t start =
        drawing::point(static_cast<float>(rect.minX()), static_cast<float>(rect.minY()));
    const graphene_point_t end =
        drawing::point(static_cast<float>(rect.maxX()), static_cast<float>(rect.maxY()));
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
    // A border node lies within the outline it is given, so the shape needs no inset here, unlike
    // in the cairo version.
    gtk_snapshot_append_border(snapshot, &shape, widths, colors);
}

void strokeRoundedInside(cairo_t* cr, const Rect& rect, double radius, double width) {
    // Cairo centres a stroke on its path, so the path moves in by half the width and the radius
    // shrinks with it. With radius 8 and width 2 the arcs use radius 7, and the stroke's outer
    // edge comes back to 8.
    const Rect path = rect.insetBy(width / 2);
    const double r = std::clamp(radius - width / 2, 0.0, std::min(path.width, path.height) / 2);
    const double pi = std::numbers::pi;
    // Starts afresh, so that the first arc is not joined by a line to a point left in `cr`. The
    // arcs then run clockwise from the top-right corner, and cairo adds the straight sides between
    // them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, path.maxX() - r, path.minY() + r, r, -pi / 2, 0);
    cairo_arc(cr, path.maxX() - r, path.maxY() - r, r, 0, pi / 2);
    cairo_arc(cr, path.minX() + r, path.maxY() - r, r, pi / 2, pi);
    cairo_arc(cr, path.minX() + r, path.minY() + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void outsetShadow(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                  double offsetX, double offsetY, double shadowRadius) {
    const auto shape = roundedRect(rect, radius);
    const GdkRGBA c = gdkRgba(color);
    // No spread, and the blur is doubled: a shadowRadius of 4 is passed as 8.
    gtk_snapshot_append_outset_shadow(snapshot, &shape, &c, static_cast<float>(offsetX),
                                      static_cast<float>(offsetY), 0.f,
                                      static_cast<float>(2 * shadowRadius));
}

void squareTile(Gtk::Box& tile, Gtk::Widget& content, double size) {
    // Rounded up because size requests are whole pixels: 27.2 becomes 28.
    const int side = static_cast<int>(std::ceil(size));
    tile.set_size_request(side, side);
    tile.set_halign(Gtk::Align::CENTER);
    tile.set_valign(Gtk::Align::CENTER);
    content.set_hexpand(true);
    // Set explicitly because GTK otherwise passes a child's expand flag up to its parent, and the
    // tile would then claim spare width itself.
    tile.set_hexpand(false);
    tile.append(content);
}

}  // namespace drawing

// Both signals lead to the same callback, which is not told which of them changed.
AppearanceObserver::AppearanceObserver(std::function<void()> changed) {
    appearance_ = ThemeCssProvider::onAppearanceChanged([changed] { changed(); });
    motion_ = ReduceMotion::onChanged([changed] { changed(); });
}

AppearanceObserver::~AppearanceObserver() {
    // A sigc::connection does not disconnect when it is destroyed. Left connected, the callback
    // could still run after the object it captured is gone.
    appearance_.disconnect();
    motion_.disconnect();
}

}  // namespace qv
