#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <array>
#include <chrono>
#include <source_location>
#include <string>

#include "Support/RunUntilDone.h"

namespace qv::test {

// Waits for the next frame `widget`'s window paints (one is asked for). Layout runs before paint,
// so sizes read after it include every change made before the call. False when the widget has no
// frame clock (not realized) or no frame came within the common bound.
inline bool waitForFrame(Gtk::Widget& widget) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return false;
    bool painted = false;
    gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    if (GtkRoot* root = gtk_widget_get_root(widget.gobj())) gtk_widget_queue_draw(GTK_WIDGET(root));
    widget.queue_draw();
    const bool came = spinUntil([&] { return painted; });
    g_signal_handler_disconnect(clock, handler);
    return came;
}

// Whether `widget`'s layout settles within the common bound: it is mapped, and two painted frames
// in a row, with the main loop's ready work run after each, leave its size and its window's size
// unchanged. Views that fit themselves to the width they got (on an idle after allocation) are
// settled only then.
inline bool layoutSettles(Gtk::Widget& widget) {
    if (!spinUntil([&] { return widget.get_mapped(); })) return false;
    auto sizes = [&] {
        GtkWidget* root = GTK_WIDGET(gtk_widget_get_root(widget.gobj()));
        return std::array<int, 4>{widget.get_width(), widget.get_height(),
                                  root ? gtk_widget_get_width(root) : 0,
                                  root ? gtk_widget_get_height(root) : 0};
    };
    // A loop of its own, not spinUntil: each look paints a frame itself, and between looks
    // nothing may be due that would wake a blocking main-loop turn.
    const auto deadline = std::chrono::steady_clock::now() + waitBound();
    std::array<int, 4> last{-1, -1, -1, -1};
    while (std::chrono::steady_clock::now() < deadline) {
        if (!widget.get_mapped() || !waitForFrame(widget)) return false;
        drainMainLoop();
        const auto now = sizes();
        if (now == last) return true;
        last = now;
    }
    return false;
}

// Every shown window's layout settles (layoutSettles on each): what a person sees once the
// work an action set off has run, including work that waits for the next frame.
inline bool windowsSettle() {
    drainMainLoop();
    bool settled = true;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_mapped()) settled = layoutSettles(*window) && settled;
    }
    return settled;
}

// layoutSettles that fails the test, naming `what` never came.
inline bool waitForLayout(Gtk::Widget& widget, const std::string& what = "the layout to settle",
                          std::source_location where = std::source_location::current()) {
    if (layoutSettles(widget)) return true;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "waited up to " << waitBound().count() << " ms for " << what << ", which never came";
    return false;
}

}  // namespace qv::test
