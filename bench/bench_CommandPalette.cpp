// Palette target: with 200 sites, each keystroke is painted within one frame (16 ms): from the
// query's change to the frame clock's next after-paint. That time includes the wait for the
// clock's next tick, which the load of the machine stretches, so the work is printed too: the
// change itself plus that frame's before-paint to after-paint, which must fit in one frame.
// Cairo renderer (fixed, so runs compare). Needs an X server (run-bench gives one).
#include <adwaita.h>
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <string>
#include <vector>

#include "App/AppStyles.h"
#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Views/Shell/CommandPaletteWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

bool painted = false;
Clock::time_point frameStarted;
Clock::time_point framePainted;

void beforePaint(GdkFrameClock*, gpointer) { frameStarted = Clock::now(); }
void afterPaint(GdkFrameClock*, gpointer) {
    framePainted = Clock::now();
    painted = true;
}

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
    gulong startHandler =
        g_signal_connect(clock, "before-paint", G_CALLBACK(&beforePaint), nullptr);
    waitForPaint(*window);

    // Typing a query and deleting it again, one key at a time.
    const std::string query = "site 1";
    std::vector<std::string> steps;
    for (size_t n = 1; n <= query.size(); ++n) steps.push_back(query.substr(0, n));
    for (size_t n = query.size(); n-- > 0;) steps.push_back(query.substr(0, n));
    size_t step = 0;
    double worst = 0;
    double work = 0;
    double worstWork = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        painted = false;
        window->searchEntry().set_text(steps[step++ % steps.size()]);
        const auto changed = Clock::now();
        while (!painted) g_main_context_iteration(nullptr, TRUE);
        const double seconds = std::chrono::duration<double>(framePainted - start).count();
        const double busy =
            std::chrono::duration<double>((changed - start) + (framePainted - frameStarted))
                .count();
        worst = std::max(worst, seconds);
        work += busy;
        worstWork = std::max(worstWork, busy);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["work_ms"] = work * 1000 / double(state.iterations());
    state.counters["worst_work_ms"] = worstWork * 1000;
    g_signal_handler_disconnect(clock, startHandler);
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
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    Gtk::init_gtkmm_internals();
    gtk_init();
    adw_init();
    qv::installAppStyles();
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    const std::string name = "BM_PaletteKeystrokeToFrame";
    qv::bench::Targets targets;
    targets.check("palette keystroke to painted frame, mean", runs.time(name), "ms", 16);
    targets.check("palette keystroke work in one frame, longest",
                  runs.counter(name, "worst_work_ms"), "ms", 16);
    return targets.verdict();
}
