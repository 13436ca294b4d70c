// Palette target: with 200 sites, each keystroke is painted within one frame (16 ms): from the
// query's change to the frame clock's next after-paint. Needs an X server (run-bench gives one).
#include <adwaita.h>
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <string>
#include <vector>

#include "App/AppStyles.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Views/Shell/CommandPaletteWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

bool painted = false;

void afterPaint(GdkFrameClock*, gpointer) { painted = true; }

void waitForPaint(Gtk::Window& window) {
    painted = false;
    window.queue_draw();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!painted && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
}

std::vector<qv::SiteWorkspace> sites(int count) {
    std::vector<qv::SiteWorkspace> out;
    for (int i = 0; i < count; ++i) {
        qv::SiteWorkspace site;
        site.name = "Site " + std::to_string(i + 1);
        site.gitOwner = "octo";
        site.gitRepo = "repo-" + std::to_string(i + 1);
        out.push_back(site);
    }
    return out;
}

void BM_PaletteKeystrokeToFrame(benchmark::State& state) {
    if (gdk_display_get_default() == nullptr) {
        state.SkipWithError("needs a display");
        return;
    }
    qv::CommandPaletteModel model(qv::CommandPaletteModel::actionsFor(sites(200), std::nullopt));
    auto* window = new qv::CommandPaletteWindow(std::move(model), {});
    window->present();
    while (!window->get_mapped()) g_main_context_iteration(nullptr, TRUE);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(&afterPaint), nullptr);
    waitForPaint(*window);

    // Typing a query and deleting it again, one key at a time.
    const std::string query = "site 1";
    std::vector<std::string> steps;
    for (size_t n = 1; n <= query.size(); ++n) steps.push_back(query.substr(0, n));
    for (size_t n = query.size(); n-- > 0;) steps.push_back(query.substr(0, n));
    size_t step = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        painted = false;
        window->searchEntry().set_text(steps[step++ % steps.size()]);
        while (!painted) g_main_context_iteration(nullptr, TRUE);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    g_signal_handler_disconnect(clock, handler);
    window->destroy();
    delete window;
}
BENCHMARK(BM_PaletteKeystrokeToFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    Gtk::init_gtkmm_internals();
    gtk_init();
    adw_init();
    qv::installAppStyles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
