#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <functional>

namespace qv {

// Runs `work` on `widget`'s next frame, once however often it is asked before then, so that a
// burst of store changes is taken in once. Held by the widget it runs for.
class NextFrame {
public:
    NextFrame(Gtk::Widget& widget, std::function<void()> work);
    ~NextFrame();
    NextFrame(const NextFrame&) = delete;
    NextFrame& operator=(const NextFrame&) = delete;

    void request();
    // Drops a run asked for and not yet made, as when the work was done early.
    void cancel();

private:
    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self);

    Gtk::Widget& widget_;
    std::function<void()> work_;
    guint id_ = 0;
};

}  // namespace qv
