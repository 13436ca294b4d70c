/*
 * Turns live widgets and windows into PNG files by snapshotting them and drawing the result with
 * the window's own renderer. Both gallery functions force a light and then a dark scheme on the
 * shared style manager, show a new window, wait for layout and paint, pass it to renderPicture and
 * destroy it. Problems are recorded as test failures that do not stop the loop, so one bad picture
 * does not prevent the next.
 */
#include "Support/Ui/Gallery.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <chrono>

#include "App/AppStyles.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv::test {
namespace {

// Waits for the window's next painted frame, so that the styles and sizes of the moment show.
void waitForOnePaint(Gtk::Window& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    // Without a frame clock no paint can come, so waiting would only use up the whole bound.
    if (!clock) return;
    bool painted = false;
    gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    // A window with nothing to redraw may paint no frame, so one is requested, after the handler
    // is connected.
    window.queue_draw();
    spinUntil([&] { return painted; });
    // The handler holds the address of a local variable, so it has to go before this function
    // returns, also when the wait timed out.
    g_signal_handler_disconnect(clock, handler);
}

// Views that re-lay out after learning their size (on an idle after allocation) need a second
// frame once that work has run.
void waitForPaint(Gtk::Window& window) {
    waitForOnePaint(window);
    drainMainLoop();
    waitForOnePaint(window);
}

// NothingDrawn is kept apart from Failed because only it is worth another try after the next
// frame.
enum class Rendered { Saved, NothingDrawn, Failed };

// Makes one attempt, without waiting. The window must be realized by now, because its renderer
// draws the texture.
Rendered renderOnce(Gtk::Widget& widget, Gtk::Window& window, const std::filesystem::path& file) {
    const int width = widget.get_width();
    const int height = widget.get_height();
    if (width <= 0 || height <= 0) {
        ADD_FAILURE() << "nothing to picture: the widget is " << width << "x" << height;
        return Rendered::Failed;
    }
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This call also frees the snapshot, so there is no separate release. A null node means the
    // widget recorded no drawing at all.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const bool drawn = node != nullptr;
    bool saved = false;
    if (drawn) {
        GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
        graphene_rect_t viewport;
        // The viewport fixes the picture to the widget's size; otherwise the bounds of the drawn
        // content would decide it.
        graphene_rect_init(&viewport, 0, 0, static_cast<float>(width), static_cast<float>(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
        saved = gdk_texture_save_to_png(texture, file.c_str());
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    if (!drawn) return Rendered::NothingDrawn;
    if (!saved) ADD_FAILURE() << "the picture could not be written";
    return saved ? Rendered::Saved : Rendered::Failed;
}

}  // namespace

// The first attempt comes before any look at the clock. Each further one follows a paint, which
// lets a fade move on. A Failed result ends the loop at once and has already been reported by
// renderOnce, so only the timeout is reported here.
bool renderPicture(Gtk::Widget& widget, Gtk::Window& window, const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + waitBound();
    Rendered rendered = renderOnce(widget, window, file);
    while (rendered == Rendered::NothingDrawn && std::chrono::steady_clock::now() < deadline) {
        waitForOnePaint(window);
        rendered = renderOnce(widget, window, file);
    }
    if (rendered == Rendered::NothingDrawn) {
        ADD_FAILURE() << "nothing was drawn for " << file << " within " << waitBound().count()
                      << " ms";
    }
    return rendered == Rendered::Saved;
}

std::filesystem::path galleryFolder() {
    // The link names the running program, so the folder does not depend on the directory the tests
    // are started from.
    auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gallery";
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::filesystem::path> renderGallery(const std::string& name,
                                                 const std::function<Gtk::Widget*()>& make,
                                                 const std::vector<GallerySize>& sizes,
                                                 const std::function<bool()>& ready) {
    installAppStyles();
    std::vector<std::filesystem::path> written;
    AdwStyleManager* styles = adw_style_manager_get_default();
    // The scheme belongs to the whole process, so it is remembered here and put back after the
    // loop; later tests would otherwise run in forced dark.
    const AdwColorScheme before = adw_style_manager_get_color_scheme(styles);
    for (const GallerySize& size : sizes) {
        for (bool dark : {false, true}) {
            adw_style_manager_set_color_scheme(
                styles, dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
            auto* window = new Gtk::Window();
            window->set_decorated(false);
            window->set_default_size(size.width, size.height);
            // The window's own background, so that the picture is not transparent.
            auto* frame = Gtk::make_managed<Gtk::Box>();
            frame->add_css_class("background");
            // The default size is only a wish for the window; the request keeps the content from
            // getting less than the size in the file name.
            frame->set_size_request(size.width, size.height);
            Gtk::Widget* widget = make();
            widget->set_hexpand(true);
            widget->set_vexpand(true);
            frame->append(*widget);
            window->set_child(*frame);
            window->present();
            spinUntil([&] { return frame->get_width() > 0; });
            waitForPaint(*window);
            // Screens that fit their layout to the width they got do so after the first frame;
            // what fades in on showing has had these frames to show.
            waitForPaint(*window);
            // The result is not checked: a layout that is still moving is pictured as it stands.
            layoutSettles(*frame);
            if (ready) {
                // An expectation rather than an assertion, so a view that is never ready still
                // gets its picture and its window is still destroyed.
                EXPECT_TRUE(spinUntil(ready)) << name << " never became ready";
                waitForPaint(*window);
            }
            // With the name "chat" and a size of 400 by 300, the dark picture is
            // chat-400x300-dark.png.
            auto file = galleryFolder() /
                        (name + "-" + std::to_string(size.width) + "x" +
                         std::to_string(size.height) + (dark ? "-dark.png" : "-light.png"));
            if (renderPicture(*frame, *window, file)) {
                written.push_back(file);
            } else {
                ADD_FAILURE() << "could not render " << file;
            }
            // GTK keeps its own reference to a toplevel until it is destroyed, so that comes
            // before deleting the C++ object. The managed frame and widget go with the window.
            window->destroy();
            delete window;
        }
    }
    adw_style_manager_set_color_scheme(styles, before);
    return written;
}

std::vector<std::filesystem::path> renderWindowGallery(const std::string& name,
                                                       const std::function<Gtk::Window*()>& make,
                                                       bool deleteWrapper) {
    installAppStyles();
    std::vector<std::filesystem::path> written;
    AdwStyleManager* styles = adw_style_manager_get_default();
    const AdwColorScheme before = adw_style_manager_get_color_scheme(styles);
    for (bool dark : {false, true}) {
        adw_style_manager_set_color_scheme(
            styles, dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        Gtk::Window* window = make();
        window->present();
        spinUntil([&] { return window->get_mapped() && window->get_width() > 0; });
        waitForPaint(*window);
        // No size in the name, since the window picks its own: "about" gives about-light.png and
        // about-dark.png.
        auto file = galleryFolder() / (name + (dark ? "-dark.png" : "-light.png"));
        // The window's own surface, frame and all, as the user sees it.
        if (renderPicture(*window, *window, file)) {
            written.push_back(file);
        } else {
            ADD_FAILURE() << "could not render " << file;
        }
        // Asked before destroy, because a managed window's C++ object may be gone afterwards. Only
        // an unmanaged window the caller made with new is deleted here.
        const bool owned = deleteWrapper && !window->is_managed_();
        window->destroy();
        if (owned) delete window;
    }
    adw_style_manager_set_color_scheme(styles, before);
    return written;
}

}  // namespace qv::test
