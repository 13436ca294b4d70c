#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DesignSystem/Color.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv::test {

struct Pixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};

// Shows a widget in a window of its own and renders it offscreen, the way the window would draw
// it, so tests can look at real pixels and write them out for people to look at.
class RenderProbe {
public:
    explicit RenderProbe(Gtk::Widget& content) {
        window_.set_child(content);
        window_.set_decorated(false);
        window_.present();
        spinUntil([&] { return window_.get_mapped() && content.get_width() > 0; });
        // Frames follow until the sizes stop changing.
        layoutSettles(content);
    }
    ~RenderProbe() {
        if (texture_) g_object_unref(texture_);
        window_.destroy();
    }

    Gtk::Window& window() { return window_; }

    // Renders `widget` (which must be shown in this window) into a texture of its own size; the
    // probe keeps the texture.
    GdkTexture* render(Gtk::Widget& widget) {
        int width = widget.get_width();
        int height = widget.get_height();
        GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        graphene_rect_t viewport;
        graphene_rect_init(&viewport, 0, 0, static_cast<float>(width), static_cast<float>(height));
        GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window_.gobj()));
        GdkTexture* texture = nullptr;
        if (node) {
            texture = gsk_renderer_render_texture(renderer, node, &viewport);
            gsk_render_node_unref(node);
        }
        g_object_unref(paintable);
        if (texture_) g_object_unref(texture_);
        texture_ = texture;
        pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
        if (texture) {
            gdk_texture_download(texture, pixels_.data(), static_cast<gsize>(width) * 4);
        }
        width_ = width;
        return texture;
    }

    // Renders `widget` after each new frame until `shows()` holds for that rendering, and
    // returns the last one (nullptr when no frame came). A style change reaches the screen with
    // a later frame, and a transition spreads it over several: a test waits for the colours it
    // expects here, then checks the rendering it got, which is the last one tried if they never
    // came.
    template <class Shows>
    GdkTexture* renderUntil(Gtk::Widget& widget, Shows shows) {
        const auto deadline = std::chrono::steady_clock::now() + waitBound();
        GdkTexture* texture = nullptr;
        do {
            if (!waitForFrame(widget)) return texture;
            texture = render(widget);
            if (texture && shows()) return texture;
        } while (std::chrono::steady_clock::now() < deadline);
        return texture;
    }

    // Unpremultiplied colour at a point of the last rendering.
    Pixel pixelAt(int x, int y) const {
        std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 4;
        // Cairo's ARGB32 in memory order on a little-endian machine: blue, green, red, alpha.
        int a = pixels_[at + 3];
        auto channel = [a](int premultiplied) { return a ? (premultiplied * 255 + a / 2) / a : 0; };
        return Pixel{channel(pixels_[at + 2]), channel(pixels_[at + 1]), channel(pixels_[at]), a};
    }

    // Writes the last rendering to <build folder>/design-samples/<name>.png.
    std::filesystem::path save(const std::string& name) {
        std::filesystem::path folder = samplesFolder();
        std::filesystem::create_directories(folder);
        std::filesystem::path file = folder / (name + ".png");
        if (texture_) gdk_texture_save_to_png(texture_, file.c_str());
        return file;
    }

    static std::filesystem::path samplesFolder() {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "design-samples";
    }

    RenderProbe(const RenderProbe&) = delete;
    RenderProbe& operator=(const RenderProbe&) = delete;

private:
    Gtk::Window window_;
    GdkTexture* texture_ = nullptr;
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
};

// True when every channel is within `tolerance` of the opaque colour.
inline bool near(Pixel pixel, Color color, int tolerance = 2) {
    return std::abs(pixel.red - color.red) <= tolerance &&
           std::abs(pixel.green - color.green) <= tolerance &&
           std::abs(pixel.blue - color.blue) <= tolerance;
}

inline std::string describe(Pixel p) {
    return "rgba(" + std::to_string(p.red) + "," + std::to_string(p.green) + "," +
           std::to_string(p.blue) + "," + std::to_string(p.alpha) + ")";
}

}  // namespace qv::test
