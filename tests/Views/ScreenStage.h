#pragma once

#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "App/AppStyles.h"
#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv::test {

// A window of a chosen size under the test display that shows one screen at a time.
class ScreenStage {
public:
    ScreenStage() { installAppStyles(); }
    ~ScreenStage() {
        window_.unset_child();
        window_.destroy();
        drainMainLoop();
    }

    // Shows the screen at that size and waits until it has been laid out at that width.
    bool show(Gtk::Widget& screen, int width, int height) {
        window_.set_child(screen);
        window_.set_default_size(width, height);
        window_.present();
        if (!spinUntil([&] { return screen.get_mapped() && screen.get_width() == width; })) {
            return false;
        }
        // Views that fit themselves to the width they got do so on the frames that follow.
        layoutSettles(screen);
        return true;
    }
    // Runs the work an action set off, including what waits for the next frame, until every
    // shown window's layout has settled. States that come from elsewhere are waited for with
    // waitFor.
    static void settle() { windowsSettle(); }

    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
};

// A click as the button reports it. GtkButton's own activation waits a quarter of a second
// before it reports the click.
inline void press(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The widget's border box in the coordinates of `target`.
inline graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& target) {
    graphene_rect_t bounds;
    graphene_rect_init(&bounds, 0, 0, 0, 0);
    if (!gtk_widget_compute_bounds(widget.gobj(), target.gobj(), &bounds)) {
        graphene_rect_init(&bounds, -1, -1, 0, 0);
    }
    return bounds;
}

// Every widget of a type below `root`, in tree order.
template <class W>
std::vector<W*> descendants(Gtk::Widget& root) {
    std::vector<W*> out;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* match = dynamic_cast<W*>(child)) out.push_back(match);
        for (W* below : descendants<W>(*child)) out.push_back(below);
    }
    return out;
}

}  // namespace qv::test
