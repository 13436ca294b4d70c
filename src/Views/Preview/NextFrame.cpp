/*
 * Wraps a GTK tick callback as a one-shot: a nonzero id marks a pending run, so repeated requests
 * collapse into one.
 */
#include "Views/Preview/NextFrame.h"

#include <utility>

namespace qv {

NextFrame::NextFrame(Gtk::Widget& widget, std::function<void()> work)
    : widget_(widget), work_(std::move(work)) {}

NextFrame::~NextFrame() {
    // Gone with the widget when GTK destroyed it first.
    if (widget_.gobj() != nullptr) cancel();
}

void NextFrame::request() {
    if (id_ != 0) return;
    id_ = gtk_widget_add_tick_callback(widget_.gobj(), &NextFrame::tick, this, nullptr);
}

void NextFrame::cancel() {
    if (id_ == 0) return;
    gtk_widget_remove_tick_callback(widget_.gobj(), id_);
    id_ = 0;
}

gboolean NextFrame::tick(GtkWidget*, GdkFrameClock*, gpointer self) {
    auto* frame = static_cast<NextFrame*>(self);
    // Cleared before the work runs, so that the work itself can ask for another frame.
    frame->id_ = 0;
    frame->work_();
    return G_SOURCE_REMOVE;
}

}  // namespace qv
