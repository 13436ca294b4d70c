#pragma once

#include <gtk/gtk.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "DesignSystem/Theme.h"
#include "Support/RunUntilDone.h"

namespace qv::test {

// A rendered picture of a widget, kept as straight (not premultiplied) RGBA bytes.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    struct Pixel {
        int r, g, b, a;
    };
    Pixel at(int x, int y) const;
    // Perceived lightness 0..255 of a pixel over the stage background.
    double lightness(int x, int y) const;
};

// A real window under the test display that shows one widget at a time, switches between light
// and dark, and renders what is on screen to PNG files in the build folder.
class ComponentStage {
public:
    ComponentStage();
    ~ComponentStage();

    void setAppearance(Appearance appearance);
    void setReduceMotion(bool on);
    // Shows the widget (replacing the previous one) and waits until it is drawn.
    void show(Gtk::Widget& widget);
    void removeContent();
    // Runs the main-loop work that is ready now.
    static void pump();

    // Renders the widget with a margin around it (shadows and halos reach outside), over the
    // canvas colour, saves "<dir>/<name>-<light|dark>.png" and returns the picture.
    Picture render(Gtk::Widget& widget, const std::string& name, int margin = 12);
    // render() after each new frame until `shows(picture)` holds, and the last picture: a style
    // change reaches the screen with a later frame, and a transition spreads it over several.
    // The test then checks the picture it got, the last one tried if the colours never came.
    template <class Shows>
    Picture renderUntil(Gtk::Widget& widget, const std::string& name, Shows shows,
                        int margin = 12) {
        const auto deadline = std::chrono::steady_clock::now() + waitBound();
        Picture picture = render(widget, name, margin);
        while (!shows(picture) && std::chrono::steady_clock::now() < deadline) {
            picture = render(widget, name, margin);
        }
        return picture;
    }

    static std::string outputDir();
    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
    Appearance appearance_ = Appearance::Light;
};

// Every label below a widget, popover contents included, as the text it lays out.
std::vector<std::string> laidOutTexts(Gtk::Widget& root);

}  // namespace qv::test
