/*
 * Paints a diagonal gradient between two tints of the canvas colour, using a stretched texture of
 * two by two pixels. snapshot_vfunc() asks from() and to() for the end colours in the current
 * appearance, and node() turns them into a clipped texture node. No colour is cached, so the
 * observer only has to queue a redraw.
 */
#include "DesignSystem/Components/DiagonalWash.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "DesignSystem/Components/Decorative.h"

namespace qv {
namespace {

// A channel of `base` with `fraction` of `tint` mixed in, as CSS's mix() makes it.
double mixed(double base, double tint, double fraction) { return base + (tint - base) * fraction; }

// Mixes each channel and rounds to the nearest whole value: base 200 and tint 100 at a fraction of
// 0.25 give 175. The result is opaque whatever the alpha of either input.
Color mixInto(const Color& base, const Color& tint, double fraction) {
    auto channel = [&](std::uint8_t b, std::uint8_t t) {
        return static_cast<std::uint8_t>(std::lround(mixed(b, t, fraction)));
    };
    return Color{channel(base.red, tint.red), channel(base.green, tint.green),
                 channel(base.blue, tint.blue), 1.0};
}

// The byte order matches the texture format used in node(). With alpha fixed at 255, the
// premultiplied channels equal the plain ones.
std::array<std::uint8_t, 4> premultipliedBgra(double red, double green, double blue) {
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    return {byte(blue), byte(green), byte(red), 255};
}

}  // namespace

DiagonalWash::DiagonalWash(Tint from, Tint to)
    : from_(from), to_(to), observer_([this] { queue_draw(); }) {
    set_can_target(false);
    set_can_focus(false);
    a11y::decorative(*this);
}

DiagonalWash::~DiagonalWash() = default;

Color DiagonalWash::from() const {
    const auto appearance = drawing::currentAppearance();
    return mixInto(Theme::resolve(Theme::canvas, appearance),
                   Theme::resolve(from_.token, appearance), from_.fraction);
}

Color DiagonalWash::to() const {
    const auto appearance = drawing::currentAppearance();
    return mixInto(Theme::resolve(Theme::canvas, appearance), Theme::resolve(to_.token, appearance),
                   to_.fraction);
}

GskRenderNode* DiagonalWash::node(const Color& from, const Color& to, double width, double height) {
    // Texel centres on the four corners: the top-left and bottom-right take the two colours, the
    // other two the colour halfway, as the gradient's line runs through them. Bilinear filtering
    // of a linear function is that function, so every pixel gets the gradient's colour.
    const double midRed = (from.red + to.red) / 2.0;
    const double midGreen = (from.green + to.green) / 2.0;
    const double midBlue = (from.blue + to.blue) / 2.0;
    std::array<std::uint8_t, 16> pixels{};
    // Corners are numbered row by row: 0 and 1 on top, 2 and 3 below. Corner 2 fills bytes 8 to
    // 11, the start of the second row.
    const auto corner = [&](int index, std::array<std::uint8_t, 4> bgra) {
        for (int i = 0; i < 4; ++i) pixels[static_cast<std::size_t>(index * 4 + i)] = bgra[i];
    };
    corner(0, premultipliedBgra(from.red, from.green, from.blue));
    corner(1, premultipliedBgra(midRed, midGreen, midBlue));
    corner(2, premultipliedBgra(midRed, midGreen, midBlue));
    corner(3, premultipliedBgra(to.red, to.green, to.blue));
    // g_bytes_new copies the array, so the texture does not depend on this stack memory.
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    GdkTexture* texture =
        gdk_memory_texture_new(2, 2, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes, 2 * 4);
    g_bytes_unref(bytes);

    const graphene_rect_t clip = drawing::rect(0, 0, width, height);
    // Twice the size, shifted back by half, puts the texel centres on the corners. At a width of
    // 100 the image runs from -50 to 150, each texel is 100 wide, and the centres fall at 0 and
    // 100.
    const graphene_rect_t stretched = drawing::rect(-width / 2, -height / 2, 2 * width, 2 * height);
    GskRenderNode* image = gsk_texture_node_new(texture, &stretched);
    // The texture node holds its own reference, as the clip node does to the image below.
    g_object_unref(texture);
    // Cuts off the part of the enlarged image that reaches beyond the widget.
    GskRenderNode* clipped = gsk_clip_node_new(image, &clip);
    gsk_render_node_unref(image);
    // The caller owns the returned node and has to unref it.
    return clipped;
}

void DiagonalWash::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double width = get_width();
    const double height = get_height();
    // An empty widget has no area to stretch the texture over.
    if (width <= 0 || height <= 0) return;
    GskRenderNode* wash = node(from(), to(), width, height);
    gtk_snapshot_append_node(snapshot->gobj(), wash);
    // The snapshot keeps its own reference, so the one from node() is given up here.
    gsk_render_node_unref(wash);
}

}  // namespace qv
