#include "DesignSystem/Components/SymbolDrawing.h"

#include <gtkmm/image.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/SymbolicSVG.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv::symbol {
namespace {

// Documents already read, by the address of the file the theme gave; nothing when a document is
// not one we draw ourselves. Icons are few and small, and a theme's files do not change while
// it is in use (another theme gives other addresses), so they are kept for the run.
const std::optional<SymbolicSVG>& documentAt(GFile* file) {
    static std::map<std::string, std::optional<SymbolicSVG>> documents;
    std::string key = gobj::takeString(g_file_get_uri(file));
    auto it = documents.find(key);
    if (it != documents.end()) return it->second;
    std::optional<SymbolicSVG> read;
    // Only SVG documents; the toolkit's own symbolic bitmaps end in ".symbolic.png".
    if (key.ends_with(".svg")) {
        char* contents = nullptr;
        gsize length = 0;
        if (g_file_load_contents(file, nullptr, &contents, &length, nullptr, nullptr)) {
            gobj::CharPtr owned(contents);
            read = SymbolicSVG::read(std::string_view(owned.get(), length));
        }
    }
    return documents.emplace(std::move(key), std::move(read)).first->second;
}

void fill(GtkSnapshot* snapshot, const SymbolicSVG& document, double width, double height,
          const GdkRGBA& color) {
    // Fitted and centred as the toolkit places an SVG icon in its square.
    const double k = std::min(width / document.width, height / document.height);
    const double x = (width - document.width * k) / 2;
    const double y = (height - document.height * k) / 2;
    const graphene_rect_t bounds = drawing::rect(0, 0, width, height);
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
    cairo_translate(cr, x, y);
    cairo_scale(cr, k, k);
    cairo_translate(cr, -document.minX, -document.minY);
    for (const SymbolicSVG::Shape& shape : document.shapes) {
        cairo_new_path(cr);
        drawing::appendPath(cr, shape.path);
        cairo_set_fill_rule(cr, shape.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * shape.opacity);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
}

// ---------------------------------------------------------------------------- the paintable

// A paintable for an image: it draws its icon through `snapshot` at the image's pixel size,
// scale and direction.
struct QvSymbolPaintable {
    GObject parent;
    char* iconName;
    GtkWidget* image;  // weak
    GtkIconTheme* theme;
    gulong themeChanged;
};

struct QvSymbolPaintableClass {
    GObjectClass parent;
};

void qv_symbol_paintable_paintable_init(GdkPaintableInterface* iface);
void qv_symbol_paintable_symbolic_init(GtkSymbolicPaintableInterface* iface);

G_DEFINE_TYPE_WITH_CODE(QvSymbolPaintable, qv_symbol_paintable, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GDK_TYPE_PAINTABLE,
                                              qv_symbol_paintable_paintable_init)
                            G_IMPLEMENT_INTERFACE(GTK_TYPE_SYMBOLIC_PAINTABLE,
                                                  qv_symbol_paintable_symbolic_init))

QvSymbolPaintable* self(gpointer object) { return reinterpret_cast<QvSymbolPaintable*>(object); }

// The image's pixel size, which is the icon's size.
int iconSize(QvSymbolPaintable* p) {
    const int size = p->image != nullptr ? gtk_image_get_pixel_size(GTK_IMAGE(p->image)) : -1;
    return size > 0 ? size : 16;
}

void snapshotSymbolic(GtkSymbolicPaintable* paintable, GdkSnapshot* snapshot, double width,
                      double height, const GdkRGBA* colors, gsize colorCount) {
    QvSymbolPaintable* p = self(paintable);
    if (width <= 0 || height <= 0) return;
    GtkWidget* image = p->image;
    GdkDisplay* display =
        image != nullptr ? gtk_widget_get_display(image) : gdk_display_get_default();
    const int scale = image != nullptr ? gtk_widget_get_scale_factor(image) : 1;
    const GtkTextDirection direction =
        image != nullptr && gtk_widget_get_direction(image) == GTK_TEXT_DIR_RTL ? GTK_TEXT_DIR_RTL
                                                                                : GTK_TEXT_DIR_LTR;
    // The theme must tell us when it changes, as it tells the images that show icons by name.
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (p->theme != theme) {
        if (p->theme != nullptr) g_signal_handler_disconnect(p->theme, p->themeChanged);
        g_set_weak_pointer(&p->theme, theme);
        p->themeChanged = g_signal_connect_swapped(
            theme, "changed", G_CALLBACK(gdk_paintable_invalidate_contents), paintable);
    }
    // The image hands over its whole area (the paintable keeps no aspect ratio, so that the
    // image never grows with the space it is given). The icon goes where the image puts an icon
    // shown by name: a square of the shorter side on whole pixels, and in its middle the icon at
    // its own size, never larger than the square.
    const int areaWidth = static_cast<int>(width);
    const int areaHeight = static_cast<int>(height);
    const int square = std::min(areaWidth, areaHeight);
    const double side = std::min(iconSize(p), square);
    const double x = (areaWidth - square) / 2 + (square - side) / 2;
    const double y = (areaHeight - square) / 2 + (square - side) / 2;
    GtkSnapshot* s = GTK_SNAPSHOT(snapshot);
    gtk_snapshot_save(s);
    const graphene_point_t origin = drawing::point(x, y);
    gtk_snapshot_translate(s, &origin);
    symbol::snapshot(s, display, p->iconName, GtkIconLookupFlags(0), side, side, scale, direction,
                     colors, colorCount);
    gtk_snapshot_restore(s);
}

int intrinsicSize(GdkPaintable* paintable) { return iconSize(self(paintable)); }
double noAspectRatio(GdkPaintable*) { return 0; }

void snapshotPlain(GdkPaintable* paintable, GdkSnapshot* snapshot, double width, double height) {
    // Outside an image's CSS, the toolkit's default symbolic colours.
    const GdkRGBA colors[4] = {{0.745f, 0.745f, 0.745f, 1},
                               {0.797f, 0.0f, 0.0f, 1},
                               {0.957f, 0.473f, 0.0f, 1},
                               {0.304f, 0.602f, 0.025f, 1}};
    snapshotSymbolic(GTK_SYMBOLIC_PAINTABLE(paintable), snapshot, width, height, colors, 4);
}

void qv_symbol_paintable_paintable_init(GdkPaintableInterface* iface) {
    iface->snapshot = snapshotPlain;
    iface->get_intrinsic_width = intrinsicSize;
    iface->get_intrinsic_height = intrinsicSize;
    iface->get_intrinsic_aspect_ratio = noAspectRatio;
}

void qv_symbol_paintable_symbolic_init(GtkSymbolicPaintableInterface* iface) {
    iface->snapshot_symbolic = snapshotSymbolic;
}

void qv_symbol_paintable_dispose(GObject* object) {
    QvSymbolPaintable* p = self(object);
    if (p->theme != nullptr) {
        g_signal_handler_disconnect(p->theme, p->themeChanged);
        g_clear_weak_pointer(&p->theme);
    }
    g_clear_weak_pointer(&p->image);
    G_OBJECT_CLASS(qv_symbol_paintable_parent_class)->dispose(object);
}

void qv_symbol_paintable_finalize(GObject* object) {
    g_free(self(object)->iconName);
    G_OBJECT_CLASS(qv_symbol_paintable_parent_class)->finalize(object);
}

void qv_symbol_paintable_class_init(QvSymbolPaintableClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = qv_symbol_paintable_dispose;
    G_OBJECT_CLASS(klass)->finalize = qv_symbol_paintable_finalize;
}

void qv_symbol_paintable_init(QvSymbolPaintable* p) {
    p->iconName = nullptr;
    p->image = nullptr;
    p->theme = nullptr;
    p->themeChanged = 0;
}

}  // namespace

const SymbolicSVG* bundledSymbol(const std::string& iconName) {
    if (!iconName.starts_with("qv-")) return nullptr;
    // Asked on every draw of every icon: the answer is kept by name (the bundle never changes).
    static std::map<std::string, const SymbolicSVG*, std::less<>> known;
    auto it = known.find(iconName);
    if (it != known.end()) return it->second;
    const SymbolicSVG* found = nullptr;
    const std::string path =
        std::string(SymbolIcon::resourcePath) + "/scalable/actions/" + iconName + ".svg";
    if (g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                             nullptr)) {
        auto file = gobj::adopt(g_file_new_for_uri(("resource://" + path).c_str()));
        const std::optional<SymbolicSVG>& document = documentAt(file.get());
        if (document.has_value()) found = &*document;
    }
    known.emplace(iconName, found);
    return found;
}

void snapshot(GtkSnapshot* snapshot, GdkDisplay* display, const std::string& iconName,
              GtkIconLookupFlags flags, double width, double height, int scale,
              GtkTextDirection direction, const GdkRGBA* colors, gsize colorCount) {
    // An image squeezed below a pixel (a revealer half open) has nothing to show, and the theme
    // takes no size below one.
    if (display == nullptr || colorCount == 0 || !(width >= 1) || !(height >= 1)) return;
    if (const SymbolicSVG* ours = bundledSymbol(iconName)) {
        fill(snapshot, *ours, width, height, colors[0]);
        return;
    }
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (iconName.starts_with("qv-")) {
        // One of ours that we do not read: the toolkit draws it, from our folder in the theme
        // (which then reads its index again, once).
        SymbolIcon::addBundledFolder(theme);
    }
    const int size = static_cast<int>(std::ceil(std::max(width, height)));
    // No preload: that would decode the icon on a worker whether or not we draw it ourselves.
    auto icon = gobj::adopt(gtk_icon_theme_lookup_icon(
        theme, iconName.c_str(), nullptr, size, std::max(scale, 1), direction,
        GtkIconLookupFlags(flags & ~GTK_ICON_LOOKUP_PRELOAD)));
    if (!icon) return;
    auto file = gobj::adopt(gtk_icon_paintable_get_file(icon.get()));
    const std::optional<SymbolicSVG>* document = file ? &documentAt(file.get()) : nullptr;
    if (document != nullptr && document->has_value() &&
        gtk_icon_paintable_is_symbolic(icon.get())) {
        fill(snapshot, **document, width, height, colors[0]);
    } else {
        gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon.get()),
                                                 GDK_SNAPSHOT(snapshot), width, height, colors,
                                                 colorCount);
    }
}

void show(Gtk::Image& image, const std::string& iconName) {
    auto paintable = gobj::adopt(
        static_cast<QvSymbolPaintable*>(g_object_new(qv_symbol_paintable_get_type(), nullptr)));
    paintable->iconName = g_strdup(iconName.c_str());
    g_set_weak_pointer(&paintable->image, GTK_WIDGET(image.gobj()));
    gtk_image_set_from_paintable(image.gobj(), GDK_PAINTABLE(paintable.get()));
}

std::string iconName(Gtk::Image& image) {
    GtkImage* gobj = image.gobj();
    if (gtk_image_get_storage_type(gobj) == GTK_IMAGE_ICON_NAME) {
        const char* name = gtk_image_get_icon_name(gobj);
        return name != nullptr ? name : "";
    }
    GdkPaintable* paintable = gtk_image_get_paintable(gobj);
    if (paintable != nullptr &&
        G_TYPE_CHECK_INSTANCE_TYPE(paintable, qv_symbol_paintable_get_type())) {
        const char* name = self(paintable)->iconName;
        return name != nullptr ? name : "";
    }
    return "";
}

}  // namespace qv::symbol
