/*
 * Paints a colour gradient that turns along a rounded outline, with the costly work done ahead.
 * The constructor draws a line and a glow as coverage masks and keeps, for covered pixels only,
 * their angle and both coverages, grouped by edge region. setColours() turns the colour stops into
 * a table over one full turn. append() then looks up each kept pixel with the angle shifted, and
 * hands one texture per region to the snapshot. It draws nothing until colours have been set.
 */
#include "DesignSystem/Components/ActivitySweep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {
namespace {

// How much of each pixel a stroke inside `rect` covers.
cairo_surface_t* strokeCoverage(int width, int height, int scale, const Rect& rect, double radius,
                                double lineWidth) {
    // One byte per device pixel, from 0 for untouched to 255 for fully covered. The caller owns
    // the surface and has to destroy it.
    cairo_surface_t* mask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, width * scale, height * scale);
    cairo_t* cr = cairo_create(mask);
    cairo_scale(cr, scale, scale);
    drawing::strokeRoundedInside(cr, rect, radius, lineWidth);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel bytes are read directly.
    cairo_surface_flush(mask);
    return mask;
}

// A rectangle in device pixels. The right and bottom edges are exclusive, so boxes that touch
// share no pixel.
struct Box {
    int x, y, width, height;
    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// Four corner squares and four bands between them: all the outline covers, and little else.
std::vector<Box> edgeBoxes(int width, int height, int scale, double cornerRadius, double halo) {
    const int w = width * scale;
    const int h = height * scale;
    // The outer curve's radius, held to half the shorter side.
    const double outer = std::clamp(cornerRadius + halo, 0.0, std::min(width, height) / 2.0);
    const int band = static_cast<int>(std::ceil((halo + ActivitySweep::kLineWidth) * scale));
    // In device pixels: radius 10 and halo 3 at scale 2 give 26. A corner is at least as deep as a
    // band, so the bands fit between the corners.
    const int corner = std::max(band, static_cast<int>(std::ceil(outer * scale)));
    // Here the corners would meet and leave the bands no length, so one box takes the whole area.
    if (2 * corner >= w || 2 * corner >= h) return {{0, 0, w, h}};
    return {
        {0, 0, corner, corner},
        {w - corner, 0, corner, corner},
        {0, h - corner, corner, corner},
        {w - corner, h - corner, corner, corner},
        {corner, 0, w - 2 * corner, band},
        {corner, h - band, w - 2 * corner, band},
        {0, corner, band, h - 2 * corner},
        {w - band, corner, band, h - 2 * corner},
    };
}

}  // namespace

ActivitySweep::ActivitySweep(int width, int height, int scale, double cornerRadius, double halo)
    : width_(width), height_(height), scale_(scale) {
    // Without a valid size no regions are made, and append() has nothing to draw.
    if (width <= 0 || height <= 0 || scale <= 0) return;
    const Rect outline{0, 0, double(width), double(height)};
    cairo_surface_t* glow =
        strokeCoverage(width, height, scale, outline, cornerRadius + halo, halo);
    cairo_surface_t* line =
        strokeCoverage(width, height, scale, outline.insetBy(halo), cornerRadius, kLineWidth);
    const unsigned char* glowBytes = cairo_image_surface_get_data(glow);
    const unsigned char* lineBytes = cairo_image_surface_get_data(line);
    // Both masks have the same format and width, so one stride serves for both.
    const int stride = cairo_image_surface_get_stride(glow);

    std::vector<Box> boxes = edgeBoxes(width, height, scale, cornerRadius, halo);
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    // Sorts the covered pixels into regions and gives up with false when one lies outside all the
    // boxes. It clears first, so it can run again with other boxes.
    auto collect = [&]() -> bool {
        regions_.clear();
        // Regions are made in the order of the boxes, so a box's index finds its region.
        for (const Box& box : boxes) regions_.push_back({box.x, box.y, box.width, box.height, {}});
        for (int y = 0; y < height * scale; ++y) {
            for (int x = 0; x < width * scale; ++x) {
                const std::uint8_t g = glowBytes[y * stride + x];
                const std::uint8_t l = lineBytes[y * stride + x];
                if (g == 0 && l == 0) continue;
                auto region = std::find_if(boxes.begin(), boxes.end(),
                                           [&](const Box& b) { return b.contains(x, y); });
                if (region == boxes.end()) return false;
                Region& into = regions_[static_cast<std::size_t>(region - boxes.begin())];
                // Angles from the centre of the whole outline, through the pixel's centre.
                const double turn =
                    std::atan2((y + 0.5) / scale - centreY, (x + 0.5) / scale - centreX) /
                    (2 * std::numbers::pi);
                // atan2 gives minus half to plus half a turn. Wrapped to 0 to 1, 0 points right
                // and, as y grows downwards, 0.25 points down.
                const double wrapped = turn < 0 ? turn + 1 : turn;
                // A turn has 65536 steps, so 0.25 becomes 16384. Rounding can reach 65536 itself,
                // which the mask turns back into 0.
                const auto angle = static_cast<std::uint16_t>(
                    static_cast<long>(std::lround(wrapped * 65536)) & 0xFFFF);
                into.texels.push_back(
                    {static_cast<std::uint32_t>((y - into.y) * into.width + (x - into.x)), angle, l,
                     g});
            }
        }
        return true;
    };
    // A pane too small for the bands' guess gets one texture over all of it.
    if (!collect()) {
        // This box holds every pixel, so the second pass cannot fail.
        boxes = {{0, 0, width * scale, height * scale}};
        collect();
    }
    // Has to wait until collecting is done, because the regions no longer match the boxes by index
    // afterwards. An empty region would cost a texture in each frame.
    std::erase_if(regions_, [](const Region& r) { return r.texels.empty(); });
    cairo_surface_destroy(glow);
    cairo_surface_destroy(line);
}

// Unchanged stops return early, which keeps a call in every frame cheap. An empty list is ignored
// and the former colours stay.
void ActivitySweep::setColours(std::span<const Color> stops) {
    if (stops.empty() || std::equal(stops.begin(), stops.end(), stops_.begin(), stops_.end())) {
        return;
    }
    stops_.assign(stops.begin(), stops.end());
    const std::size_t last = stops_.size() - 1;
    for (int i = 0; i < kTurnSteps; ++i) {
        Color from = stops_[0];
        Color to = stops_[0];
        double t = 0;
        if (last > 0) {
            // Samples the middle of each step. With three stops, a scaled value of 1.5 lies
            // halfway between the second and the third. The last stop is not blended back into the
            // first, so the ends meet without a seam only if they are equal.
            const double scaled = (i + 0.5) / kTurnSteps * last;
            // The limit keeps j + 1 a valid index.
            const std::size_t j = std::min(static_cast<std::size_t>(scaled), last - 1);
            from = stops_[j];
            to = stops_[j + 1];
            t = scaled - j;
        }
        const double alpha = from.alpha + (to.alpha - from.alpha) * t;
        // Channels are blended first and then multiplied by the opacity, as the texture format
        // expects: 200 at 0.5 is stored as 100.
        auto channel = [&](std::uint8_t a, std::uint8_t b) {
            return static_cast<float>((a + (b - a) * t) * alpha);
        };
        turn_[static_cast<std::size_t>(i)] = {
            channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue),
            static_cast<float>(alpha * 255)};
    }
}

void ActivitySweep::append(GtkSnapshot* snapshot, double startDegrees, double opacity) const {
    if (stops_.empty() || opacity <= 0) return;
    // fmod keeps the sign, so -90 degrees gives -0.25, which becomes 0.75.
    double start = std::fmod(startDegrees / 360, 1.0);
    if (start < 0) start += 1;
    const auto shift =
        static_cast<std::uint16_t>(static_cast<long>(std::lround(start * 65536)) & 0xFFFF);
    const float lineScale = static_cast<float>(opacity / 255);
    const float glowScale = static_cast<float>(opacity * kGlowOpacity / 255);
    for (const Region& region : regions_) {
        const std::size_t size = static_cast<std::size_t>(region.width) * region.height * 4;
        // Zeroed memory leaves the pixels without a texel transparent.
        auto* pixels = static_cast<std::uint8_t*>(g_malloc0(size));
        for (const Texel& texel : region.texels) {
            // The subtraction wraps at 16 bits, which is exactly one turn: 1000 - 2000 gives
            // 64536.
            const std::uint16_t along = static_cast<std::uint16_t>(texel.angle - shift);
            const Premultiplied& c = turn_[along * kTurnSteps / 65536];
            // The line lies over the glow, both in the same colour.
            const float line = texel.line * lineScale;
            const float glow = texel.glow * glowScale;
            const float cover = line + glow * (1 - c.alpha / 255 * line);
            std::uint8_t* p = pixels + static_cast<std::size_t>(texel.offset) * 4;
            // Adding 0.5 rounds to the nearest byte. The order blue, green, red, alpha has to
            // match the texture format below.
            p[0] = static_cast<std::uint8_t>(c.blue * cover + 0.5f);
            p[1] = static_cast<std::uint8_t>(c.green * cover + 0.5f);
            p[2] = static_cast<std::uint8_t>(c.red * cover + 0.5f);
            p[3] = static_cast<std::uint8_t>(c.alpha * cover + 0.5f);
        }
        // Takes over the pixel buffer and frees it with g_free, so it must not be freed here.
        GBytes* bytes = g_bytes_new_take(pixels, size);
        GdkTexture* texture =
            gdk_memory_texture_new(region.width, region.height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED,
                                   bytes, static_cast<gsize>(region.width) * 4);
        g_bytes_unref(bytes);
        const float s = static_cast<float>(scale_);
        // Back from device pixels to points, so that a texel falls on one device pixel.
        const graphene_rect_t bounds{{region.x / s, region.y / s},
                                     {region.width / s, region.height / s}};
        gtk_snapshot_append_texture(snapshot, texture, &bounds);
        // Drops only our own reference; the snapshot holds its own for as long as it needs the
        // texture.
        g_object_unref(texture);
    }
}

}  // namespace qv
