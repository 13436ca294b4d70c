#include "DesignSystem/Components/DiagonalWash.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qv {
namespace {

struct Picture {
    int width = 0;
    std::vector<std::uint8_t> bgra;
    int channel(int x, int y, int c) const {
        return bgra[static_cast<std::size_t>((y * width + x) * 4 + c)];
    }
};

// Renders with the software renderer the program's windows use here.
Picture render(GskRenderNode* node, int width, int height) {
    GskRenderer* renderer = gsk_cairo_renderer_new();
    EXPECT_TRUE(gsk_renderer_realize(renderer, nullptr, nullptr));
    const graphene_rect_t viewport{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    Picture picture{width, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    gdk_texture_download(texture, picture.bgra.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    gsk_renderer_unrealize(renderer);
    g_object_unref(renderer);
    gsk_render_node_unref(node);
    return picture;
}

// What CSS draws for linear-gradient(to bottom right, from, to): the line through the other two
// corners is where the colours meet halfway.
GskRenderNode* cssGradient(const Color& from, const Color& to, double width, double height) {
    const double norm = width * width + height * height;
    const double along = width * height / norm;
    const graphene_point_t start{static_cast<float>(width / 2 - height * along),
                                 static_cast<float>(height / 2 - width * along)};
    const graphene_point_t end{static_cast<float>(width / 2 + height * along),
                               static_cast<float>(height / 2 + width * along)};
    const GskColorStop stops[2] = {{0, drawing::gdkRgba(from)}, {1, drawing::gdkRgba(to)}};
    const graphene_rect_t bounds{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    return gsk_linear_gradient_node_new(&bounds, &start, &end, stops, 2);
}

// The wash is the same picture as the gradient it stands for, at every pixel, whatever the
// window's proportions and however far apart the colours are.
TEST(DiagonalWash, DrawsTheSameGradientAsCss) {
    struct Case {
        Color from;
        Color to;
        int width;
        int height;
    };
    const Case cases[] = {
        {Color::rgb(0xF3F3F4), Color::rgb(0xF3F5F3), 1170, 770},   // the light introduction
        {Color::rgb(0x030406), Color::rgb(0x010303), 1600, 1000},  // the dark one
        {Color::rgb(0x000000), Color::rgb(0xFFFFFF), 301, 157},
        {Color::rgb(0xFF0000), Color::rgb(0x0000FF), 37, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.description() + " to " + c.to.description() + " over " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const Picture wash =
            render(DiagonalWash::node(c.from, c.to, c.width, c.height), c.width, c.height);
        const Picture css = render(cssGradient(c.from, c.to, c.width, c.height), c.width, c.height);
        // The filter weighs the corners in 128ths along each axis; a gradient quantises each
        // pixel on its own.
        const int range =
            std::max({std::abs(c.from.red - c.to.red), std::abs(c.from.green - c.to.green),
                      std::abs(c.from.blue - c.to.blue)});
        const int tolerance = 1 + range / 64;
        int worst = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    worst = std::max(
                        worst, std::abs(wash.channel(x, y, channel) - css.channel(x, y, channel)));
                }
            }
        }
        EXPECT_LE(worst, tolerance);
        EXPECT_EQ(wash.channel(0, 0, 3), 255) << "the wash is opaque";
    }
}

}  // namespace
}  // namespace qv
