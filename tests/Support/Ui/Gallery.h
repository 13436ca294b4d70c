#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace qv::test {

// Pictures of views for people to look at: each shot renders a freshly made widget in a window
// of the given size, once light and once dark, to
//   <build folder>/gallery/<name>-<width>x<height>-<light|dark>.png
// `make` builds the widget from doubles and is called once per picture; the widget is managed
// and goes with its window. Returns the files written (a failure to write is a test failure).
// When `ready` is given, each picture waits (within the common bound) until it holds, for a
// view whose state arrives after it is first shown.
struct GallerySize {
    int width;
    int height;
};

// Writes a PNG of `widget` as its window (which supplies the renderer) shows it, once it
// draws anything: a widget still fading in may draw nothing on its first frames.
bool renderPicture(Gtk::Widget& widget, Gtk::Window& window, const std::filesystem::path& file);

std::vector<std::filesystem::path> renderGallery(const std::string& name,
                                                 const std::function<Gtk::Widget*()>& make,
                                                 const std::vector<GallerySize>& sizes,
                                                 const std::function<bool()>& ready = {});

// The same for a window of its own (a sheet, a dialog): `make` returns a new, unshown window; it
// is rendered at the size it takes, light and dark, to <name>-<light|dark>.png, and destroyed
// afterwards. `deleteWrapper`: the window came from `new` (not managed, not Glib::wrap of a C
// window), so the helper deletes it too.
std::vector<std::filesystem::path> renderWindowGallery(const std::string& name,
                                                       const std::function<Gtk::Window*()>& make,
                                                       bool deleteWrapper = true);

// `<build folder>/gallery`, created on first use.
std::filesystem::path galleryFolder();

}  // namespace qv::test
