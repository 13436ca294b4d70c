#pragma once

#include <gtk/gtk.h>
#include <gtkmm.h>

#include <functional>

#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/Geometry.h"
#include "DesignSystem/Theme.h"

namespace qv {

// Helpers shared by the components that draw themselves: colours resolved for the current
// appearance, rounded shapes and shadows through the snapshot API, and paths through cairo.
namespace drawing {

Appearance currentAppearance();

// Graphene values without C compound literals.
inline graphene_point_t point(double x, double y) {
    return graphene_point_t{static_cast<float>(x), static_cast<float>(y)};
}
inline graphene_rect_t rect(double x, double y, double width, double height) {
    return graphene_rect_t{{static_cast<float>(x), static_cast<float>(y)},
                           {static_cast<float>(width), static_cast<float>(height)}};
}
// The reduce-motion setting; on Linux that is the desktop's "enable animations" switch turned off.
bool reduceMotion();

Color resolve(const AdaptiveColor& color);
Gdk::RGBA rgba(const Color& color, double opacity = 1);
GdkRGBA gdkRgba(const Color& color, double opacity = 1);

void setSource(cairo_t* cr, const Color& color, double opacity = 1);
void appendPath(cairo_t* cr, const DrawingPath& path);

GskRoundedRect roundedRect(const Rect& rect, double radius);
void fillRounded(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                 double opacity = 1);
// A linear gradient from the top-leading to the bottom-trailing corner, clipped to the shape.
void fillRoundedGradient(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& from,
                         const Color& to);
// A stroke drawn inside the shape's edge.
void strokeRoundedInside(GtkSnapshot* snapshot, const Rect& rect, double radius, double width,
                         const Color& color, double opacity = 1);
// The same stroke through cairo, with the source already set.
void strokeRoundedInside(cairo_t* cr, const Rect& rect, double radius, double width);
// A shadow given as a blur radius in points; CSS and the snapshot API blur twice as far.
// Makes `tile` a square of `size` that keeps its size, with `content` filling it to centre itself.
void squareTile(Gtk::Box& tile, Gtk::Widget& content, double size);

void outsetShadow(GtkSnapshot* snapshot, const Rect& rect, double radius, const Color& color,
                  double offsetX, double offsetY, double shadowRadius);

}  // namespace drawing

// Calls back when the appearance or the reduce-motion setting changes; disconnects when destroyed.
class AppearanceObserver {
public:
    explicit AppearanceObserver(std::function<void()> changed);
    ~AppearanceObserver();
    AppearanceObserver(const AppearanceObserver&) = delete;
    AppearanceObserver& operator=(const AppearanceObserver&) = delete;

private:
    sigc::connection appearance_;
    sigc::connection motion_;
};

}  // namespace qv
