#pragma once

#include <adwaita.h>
#include <gtk/gtk.h>
#include <gtkmm.h>

#include <functional>

#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/Geometry.h"
#include "DesignSystem/Motion.h"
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
// A shadow given as a blur radius in points; CSS and the snapshot API blur twice as far.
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
    static void onNotify(GObject*, GParamSpec*, gpointer self);
    std::function<void()> changed_;
    gulong styleHandler_ = 0;
    gulong settingsHandler_ = 0;
};

// A repeating or one-shot animation of a progress value from 0 to 1 along a timing curve, tied to
// a widget's frame clock. Stopping it leaves the last value where the owner put it.
class ProgressAnimation {
public:
    using Callback = std::function<void(double)>;

    ProgressAnimation() = default;
    ~ProgressAnimation();
    ProgressAnimation(const ProgressAnimation&) = delete;
    ProgressAnimation& operator=(const ProgressAnimation&) = delete;

    // repeat: forever when true; alternate: every other pass runs backwards.
    void start(Gtk::Widget& widget, double seconds, CubicBezier curve, bool repeat, bool alternate,
               Callback onValue, std::function<void()> onDone = {});
    void stop();
    bool running() const { return animation_ != nullptr; }

private:
    static void onValue(double value, gpointer self);
    static void onDoneSignal(AdwAnimation*, gpointer self);
    AdwAnimation* animation_ = nullptr;
    CubicBezier curve_;
    Callback callback_;
    std::function<void()> done_;
};

}  // namespace qv
