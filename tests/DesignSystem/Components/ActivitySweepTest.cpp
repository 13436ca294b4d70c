/*
 * Compares the pixels ActivitySweep draws with a reference picture built from a mesh of coloured
 * wedges. Both drawings are recorded by scaledNode into a render node, which render turns into a
 * Picture of raw bytes; the reference comes from drawWedges, which strokes with the pattern of
 * wedgeMesh. The first test compares the two over sizes, scales, angles and opacities, and the
 * second checks that one sweep object follows a change of colours.
 */
#include "DesignSystem/Components/ActivitySweep.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Theme.h"

namespace qv {
namespace {

// Distance from the outer edge of the drawing to the pane inside it. The reference and the sweep
// must be given the same value or their outlines would not line up.
constexpr double kHalo = 3;

// Pixels row by row without padding, four bytes each. The channels are blue, green, red and alpha,
// so index 2 is red and 3 is alpha, and the colours are premultiplied.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
    int channel(int x, int y, int c) const {
        return bgra[static_cast<std::size_t>((y * width + x) * 4 + c)];
    }
};

// Renders with the software renderer the program's windows use here, `scale` pixels a point.
Picture render(GskRenderNode* node, int width, int height, int scale) {
    // The size comes in points and the texture is in pixels. The node must already carry the same
    // scale, which scaledNode applies.
    const int w = width * scale;
    const int h = height * scale;
    GskRenderer* renderer = gsk_cairo_renderer_new();
    EXPECT_TRUE(gsk_renderer_realize(renderer, nullptr, nullptr));
    const graphene_rect_t viewport{{0, 0}, {static_cast<float>(w), static_cast<float>(h)}};
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    Picture picture{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    gdk_texture_download(texture, picture.bgra.data(), static_cast<gsize>(w) * 4);
    g_object_unref(texture);
    // A renderer has to be unrealized before its last reference goes.
    gsk_renderer_unrealize(renderer);
    g_object_unref(renderer);
    // The node's reference is used up here, so callers pass a fresh node for each picture and do
    // not release it themselves.
    gsk_render_node_unref(node);
    return picture;
}

GskRenderNode* scaledNode(int scale, const std::function<void(GtkSnapshot*)>& draw) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // Scaling comes before the drawing, so the callback works in points whatever the scale is.
    gtk_snapshot_scale(snapshot, static_cast<float>(scale), static_cast<float>(scale));
    draw(snapshot);
    return gtk_snapshot_free_to_node(snapshot);
}

// The border's sweep as it used to be drawn every frame: an angular gradient approximated by a
// mesh of thin wedges around the centre, stroked twice through groups.
cairo_pattern_t* wedgeMesh(const Rect& area, double startDegrees, const std::vector<Color>& stops) {
    // Spreads the stops evenly over 0 to 1 and blends linearly between neighbours. With three
    // stops, 0.75 scales to 1.5, which is halfway between stops 1 and 2.
    auto colourAt = [&](double f) {
        // A single stop has no neighbour to blend with, and size() - 2 below would wrap round to a
        // huge index.
        if (stops.size() == 1) return stops[0];
        const double scaled = f * (stops.size() - 1);
        // At f = 1 the scaled value is the last index. Capping i one lower gives t = 1, which
        // yields the last stop without reading beyond it.
        const auto i = std::min<std::size_t>(static_cast<std::size_t>(scaled), stops.size() - 2);
        const double t = scaled - i;
        auto channel = [t](std::uint8_t x, std::uint8_t y) {
            return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
        };
        const Color& a = stops[i];
        const Color& b = stops[i + 1];
        return Color{channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
                     a.alpha + (b.alpha - a.alpha) * t};
    };
    const double cx = area.midX();
    const double cy = area.midY();
    // The full diagonal is twice the distance from the centre to a corner, so the straight outer
    // edges of the wedges stay outside the area.
    const double reach = std::hypot(area.width, area.height);
    const double start = startDegrees * std::numbers::pi / 180;
    // Each wedge spans 5 degrees.
    constexpr int kWedges = 72;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int k = 0; k < kWedges; ++k) {
        const double f0 = double(k) / kWedges;
        const double f1 = double(k + 1) / kWedges;
        const double a0 = start + f0 * 2 * std::numbers::pi;
        const double a1 = start + f1 * 2 * std::numbers::pi;
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a0), cy + reach * std::sin(a0));
        cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a1), cy + reach * std::sin(a1));
        // Corner 0 is the centre, where the wedge takes its middle colour; corners 1 and 2 take
        // the colours at its two edges, so neighbouring wedges agree along the rim.
        const Color corners[3] = {colourAt((f0 + f1) / 2), colourAt(f0), colourAt(f1)};
        for (int j = 0; j < 3; ++j) {
            cairo_mesh_pattern_set_corner_color_rgba(mesh, j, corners[j].redFraction(),
                                                     corners[j].greenFraction(),
                                                     corners[j].blueFraction(), corners[j].alpha);
        }
        cairo_mesh_pattern_end_patch(mesh);
    }
    // The caller owns the pattern; drawWedges destroys it after both strokes.
    return mesh;
}

void drawWedges(GtkSnapshot* snapshot, int width, int height, double radius, double startDegrees,
                double opacity, const std::vector<Color>& stops) {
    const Rect halo{0, 0, double(width), double(height)};
    const Rect pane = halo.insetBy(kHalo);
    const graphene_rect_t bounds = drawing::rect(0, 0, width, height);
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
    cairo_pattern_t* source = wedgeMesh(halo, startDegrees, stops);
    // Stroking into a group first lets the opacity apply once to the finished stroke.
    cairo_push_group(cr);
    cairo_set_source(cr, source);
    // The radius grows with the rectangle so that the corners stay concentric: a pane radius of 15
    // becomes 18 here.
    drawing::strokeRoundedInside(cr, halo, radius + kHalo, kHalo);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, ActivitySweep::kGlowOpacity * opacity);
    cairo_push_group(cr);
    // Popping the first group replaced the context's source, so the mesh has to be set again. This
    // stroke is painted second and so lies over the glow.
    cairo_set_source(cr, source);
    drawing::strokeRoundedInside(cr, pane, radius, ActivitySweep::kLineWidth);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
    cairo_pattern_destroy(source);
    cairo_destroy(cr);
}

std::vector<Color> sweepStops(Appearance appearance) {
    std::vector<Color> stops;
    for (ThemeToken token : Theme::Activity::sweep)
        stops.push_back(Theme::resolve(token, appearance));
    return stops;
}

// The outline coloured once per size and turned by looking colours up is the picture the wedge
// mesh drew each frame: at any angle, size, scale, opacity and set of colours, pixel for pixel
// within what the mesh's own rounding and its wedges' straight edges give.
TEST(ActivitySweep, DrawsTheSamePictureAsTheWedgeMesh) {
    struct Case {
        const char* what;
        int width;
        int height;
        int scale;
        double radius;
        std::vector<Color> stops;
    };
    // The 34 high case leaves a pane of 28 once 3 is taken off both sides, less than the 30 that
    // two corners of radius 15 need. The last case has one stop and takes the early return in
    // colourAt.
    const std::vector<Case> cases = {
        {"the composer, light", 386, 62, 1, 15, sweepStops(Appearance::Light)},
        {"the composer, dark", 386, 62, 1, 15, sweepStops(Appearance::Dark)},
        {"a taller pane", 320, 150, 1, 12, sweepStops(Appearance::Light)},
        {"twice the pixels", 200, 50, 2, 15, sweepStops(Appearance::Dark)},
        {"shorter than its corners", 200, 34, 1, 15, sweepStops(Appearance::Light)},
        {"the still tint",
         386,
         62,
         1,
         15,
         {Theme::resolve(Theme::Activity::staticTint, Appearance::Light)}},
    };
    const double angles[] = {0, 97.5, 211.3, 359.9};
    const double opacities[] = {1, 0.35};
    for (const Case& c : cases) {
        // One sweep serves the eight pictures of a case, so a result that depended on an earlier
        // angle or opacity would show up as a difference.
        ActivitySweep sweep(c.width, c.height, c.scale, c.radius, kHalo);
        sweep.setColours(c.stops);
        for (double angle : angles) {
            for (double opacity : opacities) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(angle) +
                             " degrees, opacity " + std::to_string(opacity));
                const Picture wedges =
                    render(scaledNode(c.scale,
                                      [&](GtkSnapshot* s) {
                                          drawWedges(s, c.width, c.height, c.radius, angle, opacity,
                                                     c.stops);
                                      }),
                           c.width, c.height, c.scale);
                const Picture turned = render(
                    scaledNode(c.scale, [&](GtkSnapshot* s) { sweep.append(s, angle, opacity); }),
                    c.width, c.height, c.scale);
                int worst = 0;
                long covered = 0;
                for (int y = 0; y < wedges.height; ++y) {
                    for (int x = 0; x < wedges.width; ++x) {
                        if (wedges.channel(x, y, 3) > 0) ++covered;
                        for (int channel = 0; channel < 4; ++channel) {
                            worst = std::max(worst, std::abs(wedges.channel(x, y, channel) -
                                                             turned.channel(x, y, channel)));
                        }
                    }
                }
                // Two blank pictures would match perfectly, so the reference must cover more
                // pixels than the perimeter: 896 for the composer at scale 1.
                EXPECT_GT(covered, 2 * (c.width + c.height) * c.scale) << "the outline shows";
                // The limit holds for the worst single channel, on a scale of 255, not for an
                // average.
                EXPECT_LE(worst, 3);
            }
        }
    }
}

// Changing colours changes the picture; the same colours again keep it.
TEST(ActivitySweep, RecoloursWhenTheColoursChange) {
    ActivitySweep sweep(120, 40, 1, 12, kHalo);
    const Color light = Theme::resolve(Theme::Activity::staticTint, Appearance::Light);
    const Color dark = Theme::resolve(Theme::Activity::staticTint, Appearance::Dark);
    auto lineColour = [&](const Color& tint) {
        sweep.setColours({&tint, 1});
        const Picture p =
            render(scaledNode(1, [&](GtkSnapshot* s) { sweep.append(s, 0, 1); }), 120, 40, 1);
        // Halfway along the top edge, on the line fully inside one pixel row.
        return std::vector<int>{p.channel(60, 3, 2), p.channel(60, 3, 1), p.channel(60, 3, 0)};
    };
    EXPECT_EQ(lineColour(light), (std::vector<int>{light.red, light.green, light.blue}));
    // The same sweep is used again, so colours kept from the first call would return the light
    // tint here.
    EXPECT_EQ(lineColour(dark), (std::vector<int>{dark.red, dark.green, dark.blue}));
}

}  // namespace
}  // namespace qv
