// The yardstick of the whole-program start-up figures (bench_AppStartup): a bare gtkmm window as
// a gtkmm program is normally written, one Gtk::Application presenting one empty Gtk::Window of
// the main window's default size. It links gtkmm alone, so that the libraries the program must
// link (gtkmm, giomm, glibmm, cairomm, pangomm, sigc++) are loaded by both. It writes the file
// named by QV_BENCH_MARKER at the first frame painted after it is mapped, as the program marks
// its own first frame, and then idles until it is ended (SIGTERM).
#include <glib.h>
#include <gtkmm.h>

namespace {

gulong paintedHandler = 0;

// gtkmm has no proxy for the frame clock's after-paint, so it is connected as the program does.
void writeMarker(GdkFrameClock* clock, gpointer) {
    g_signal_handler_disconnect(clock, paintedHandler);
    g_file_set_contents(g_getenv("QV_BENCH_MARKER"), "1", 1, nullptr);
}

class BareWindow : public Gtk::Window {
public:
    BareWindow() { set_default_size(1180, 780); }

protected:
    void on_map() override {
        Gtk::Window::on_map();
        const char* marker = g_getenv("QV_BENCH_MARKER");
        auto clock = get_frame_clock();
        if (marker == nullptr || *marker == '\0' || !clock || paintedHandler != 0) return;
        paintedHandler =
            g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(&writeMarker), nullptr);
    }
};

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quorvane.BenchBareWindow");
    return app->make_window_and_run<BareWindow>(argc, argv);
}
