#pragma once

#include <gtk/gtk.h>

#include <string>

namespace Gtk {
class Image;
}

namespace qv {
struct SymbolicSVG;
}

namespace qv::symbol {

// One of the application's own icons (a "qv-" name), read straight from the resource bundle,
// when it is a document we fill ourselves; null for any other. Ours stay out of the icon theme:
// a folder added to it once it is made throws away the index GTK reads on a worker, and the
// first icon would read it again on the main thread.
const SymbolicSVG* bundledSymbol(const std::string& iconName);

// Draws the icon `iconName` as the toolkit would pick it for that size, scale and
// direction, in the symbolic colours (foreground, error, warning, success). When the toolkit would
// draw it from an SVG document that is nothing but filled shapes, we fill those shapes ourselves:
// the picture is the same, stays sharp at any scale, and no SVG renderer is loaded for it. Any
// other icon (a bitmap, a richer document, an icon the theme lacks) is drawn by the toolkit.
void snapshot(GtkSnapshot* snapshot, GdkDisplay* display, const std::string& iconName,
              GtkIconLookupFlags flags, double width, double height, int scale,
              GtkTextDirection direction, const GdkRGBA* colors, gsize colorCount);

// Shows `iconName` in `image` through `snapshot` above: the image keeps its size, its CSS colour
// and its look, and follows changes of the icon theme.
void show(Gtk::Image& image, const std::string& iconName);
// The icon name an image shows, whether set by `show` or by name; empty for neither.
std::string iconName(Gtk::Image& image);

}  // namespace qv::symbol
