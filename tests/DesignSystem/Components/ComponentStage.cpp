/*
 * Hosts widgets in a real window for component tests and turns them into pixels and text. The
 * constructor installs the styles and waits for the window to be mapped; show then places a widget
 * and lets its layout settle, and render draws it over the canvas colour, saves a PNG and returns
 * the bytes as a Picture. Appearance and animation are settings of the whole application, so the
 * destructor resets them. laidOutTexts collects label texts from a widget tree.
 */
#include "ComponentStage.h"

#include <adwaita.h>

#include <chrono>
#include <filesystem>

#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Support/Ui/Frames.h"

namespace qv::test {

// The coordinates are not checked, so x and y must lie inside the picture.
Picture::Pixel Picture::at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

double Picture::lightness(int x, int y) const {
    const auto p = at(x, y);
    // These are the Rec. 709 weights, applied to the stored bytes. They add up to 1, so white
    // gives 255.
    return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
}

ComponentStage::ComponentStage() {
    ThemeCssProvider::install();
    installComponentStyles();
    window_.set_default_size(200, 120);
    window_.present();
    // render borrows the window's renderer, which exists only once the window has been realized.
    spinUntil([&] { return window_.get_mapped(); });
    pump();
}

ComponentStage::~ComponentStage() {
    // The child is detached first, so that destroying the window does not take a widget the test
    // still holds with it.
    window_.unset_child();
    window_.destroy();
    setReduceMotion(false);
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    pump();
}

void ComponentStage::setAppearance(Appearance appearance) {
    // Kept because render picks the canvas colour and the file suffix from it.
    appearance_ = appearance;
    AdwStyleManager* manager = adw_style_manager_get_default();
    const bool dark = appearance == Appearance::Dark;
    adw_style_manager_set_color_scheme(
        manager, dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
    // The style manager's own report is awaited before the frame, so that the frame waited for
    // below is drawn in the new scheme.
    waitFor([&] { return bool(adw_style_manager_get_dark(manager)) == dark; },
            dark ? "the dark appearance" : "the light appearance");
    // Style changes apply with the next frame.
    if (window_.get_mapped()) waitForFrame(window_);
}

void ComponentStage::setReduceMotion(bool on) {
    // The GTK setting says whether animations run, so the flag is inverted.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = !on;
    pump();
}

void ComponentStage::pump() {
    // A running animation keeps the loop busy for good: the drain is bounded.
    drainMainLoop();
}

void ComponentStage::show(Gtk::Widget& widget) {
    window_.set_child(widget);
    window_.present();
    layoutSettles(widget);
}

void ComponentStage::removeContent() {
    window_.unset_child();
    // A window keeps the size its last content grew it to; each test starts from the same one.
    window_.set_default_size(200, 120);
    pump();
}

std::string ComponentStage::outputDir() {
    const std::string dir = "component-renders";
    std::filesystem::create_directories(dir);
    return dir;
}

Picture ComponentStage::render(Gtk::Widget& widget, const std::string& name, int margin) {
    // What is drawn is what the latest frame laid out and styled.
    if (widget.get_mapped()) waitForFrame(widget);
    const int w = widget.get_width();
    const int h = widget.get_height();
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // The viewport starts at minus the margin, so shadows outside the widget are caught. With a
    // margin of 10, a 100 x 40 widget gives a 120 x 60 picture and its top left corner is at (10,
    // 10).
    const graphene_rect_t viewport = graphene_rect_t{
        {float(-margin), float(-margin)}, {float(w + 2 * margin), float(h + 2 * margin)}};
    const Color canvas = Theme::resolve(Theme::canvas, appearance_);
    const GdkRGBA background{float(canvas.redFraction()), float(canvas.greenFraction()),
                             float(canvas.blueFraction()), 1.f};
    // The opaque background goes in first. It shows through translucent parts of the widget and
    // makes the premultiplied bytes equal to the plain colours.
    gtk_snapshot_append_color(snapshot, &background, &viewport);
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), w, h);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);

    // This renderer belongs to the window and is therefore not released below. The snapshot needs
    // no release either, since turning it into a node freed it.
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.gobj()));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    // A later render with the same name and appearance overwrites the file.
    const std::string path = outputDir() + "/" + name + "-" +
                             (appearance_ == Appearance::Dark ? "dark" : "light") + ".png";
    gdk_texture_save_to_png(texture, path.c_str());

    Picture picture;
    picture.width = gdk_texture_get_width(texture);
    picture.height = gdk_texture_get_height(texture);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(picture.width) * picture.height * 4);
    gdk_texture_download(texture, bgra.data(), static_cast<gsize>(picture.width) * 4);
    picture.rgba.resize(bgra.size());
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // Cairo's ARGB32 in memory order B, G, R, A, premultiplied; the background is opaque.
        picture.rgba[i] = bgra[i + 2];
        picture.rgba[i + 1] = bgra[i + 1];
        picture.rgba[i + 2] = bgra[i];
        picture.rgba[i + 3] = bgra[i + 3];
    }
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
    return picture;
}

namespace {
// Walks the tree depth first, so texts come out in child order, a label before its own children.
// Visibility is not tested, so labels in hidden children are listed too.
void collect(GtkWidget* widget, std::vector<std::string>& out) {
    if (GTK_IS_LABEL(widget)) {
        // The text is read from the layout, which the label owns, so markup is already stripped
        // from it.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
        out.emplace_back(pango_layout_get_text(layout));
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        collect(child, out);
    }
}
}  // namespace

std::vector<std::string> laidOutTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    collect(root.gobj(), out);
    return out;
}

}  // namespace qv::test
