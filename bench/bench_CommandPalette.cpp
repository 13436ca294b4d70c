// Palette targets, with 200 sites, typing a query and deleting it again one key at a time, each
// key right after the last one was painted:
// - each keystroke's work fits in one frame (16 ms at the longest): the change itself plus that
//   frame's before-paint to after-paint;
// - from the query's change to the frame clock's next after-paint, on average at most 1.25 times
//   what a plain GTK window takes for the same keystrokes: an entry over a list of the same rows
//   (buttons with an icon, a title and a subtitle) shown or hidden by the same query. That time
//   is mostly the wait for the clock's next tick, about one frame whatever the work, which is
//   GTK's pacing and not this program's (a fixed 16 ms missed on the tick alone); a keystroke
//   whose work overruns its frame waits for the tick after, which the ratio shows. The plain
//   window types the same query after each of the palette's, so a change of load falls on both.
// Both windows type the query once before anything is timed. The first time a window takes a new
// height, cairo and the X server set up a larger shared-memory image for it (a segment created,
// attached and answered for): 10-20 ms of waiting on the server, once per height and process,
// while the keystroke's own instructions are the same as when it comes again later. That first
// pass's longest keystroke is printed beside the plain window's, with no target.
// Cairo renderer (fixed, so runs compare). Needs an X server (run-bench gives one).
#include <adwaita.h>
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "BenchRuns.h"
#include "BenchTargets.h"
#include "BenchWindows.h"
#include "Controllers/Shell/CommandPaletteModel.h"
#include "Views/Shell/CommandPaletteWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// The paint times of one window's frame clock.
struct Frames {
    bool painted = false;
    Clock::time_point started;
    Clock::time_point done;

    void watch(Gtk::Window& window) {
        clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        before_ = g_signal_connect_swapped(
            clock_, "before-paint", G_CALLBACK(+[](Frames* f) { f->started = Clock::now(); }),
            this);
        after_ = g_signal_connect_swapped(clock_, "after-paint", G_CALLBACK(+[](Frames* f) {
                                              f->done = Clock::now();
                                              f->painted = true;
                                          }),
                                          this);
    }
    // Before the window goes, which takes its clock along.
    void unwatch() {
        if (clock_ == nullptr) return;
        g_signal_handler_disconnect(clock_, before_);
        g_signal_handler_disconnect(clock_, after_);
        clock_ = nullptr;
    }

private:
    GdkFrameClock* clock_ = nullptr;
    gulong before_ = 0;
    gulong after_ = 0;
};

void present(Gtk::Window& window, Frames& frames) {
    window.present();
    while (!window.get_mapped()) g_main_context_iteration(nullptr, TRUE);
    frames.watch(window);
    frames.painted = false;
    window.queue_draw();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!frames.painted && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
}

// One keystroke: `change` is what the key does; returns the time to the next painted frame and
// the work (the change, plus that frame's before-paint to after-paint), in milliseconds.
template <typename Change>
std::pair<double, double> keystroke(Frames& frames, Change&& change) {
    const auto start = Clock::now();
    frames.painted = false;
    change();
    const auto changed = Clock::now();
    while (!frames.painted) g_main_context_iteration(nullptr, TRUE);
    const double total = std::chrono::duration<double, std::milli>(frames.done - start).count();
    const double work = std::chrono::duration<double, std::milli>((changed - start) +
                                                                  (frames.done - frames.started))
                            .count();
    return {total, work};
}

// The same rows in plain GTK: default widgets and styles, no palette of ours around them.
class PlainList : public Gtk::Window {
public:
    explicit PlainList(const std::vector<qv::CommandPaletteModel::Action>& actions)
        : model_(actions) {
        set_default_size(qv::CommandPaletteWindow::kWidth, -1);
        set_resizable(false);
        column_.append(entry_);
        column_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
        for (const auto& action : actions) {
            auto* button = Gtk::make_managed<Gtk::Button>();
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
            content->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("folder-symbolic")));
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
            for (const std::string& text : {action.title, action.subtitle}) {
                auto* label = Gtk::make_managed<Gtk::Label>(text);
                label->set_xalign(0);
                label->set_ellipsize(Pango::EllipsizeMode::END);
                texts->append(*label);
            }
            content->append(*texts);
            button->set_child(*content);
            list_.append(*button);
            rows_.push_back(button);
        }
        scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller_.set_child(list_);
        column_.append(scroller_);
        set_child(column_);
        filter("");
    }

    void filter(const std::string& query) {
        entry_.set_text(query);
        model_.setQuery(query);
        for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->set_visible(model_.matches(i));
        const int height = static_cast<int>(model_.listHeight());
        scroller_.set_max_content_height(-1);
        scroller_.set_min_content_height(height);
        scroller_.set_max_content_height(height);
    }

private:
    qv::CommandPaletteModel model_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Entry entry_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 2};
    std::vector<Gtk::Button*> rows_;
};

double mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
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
    const auto actions = qv::CommandPaletteModel::actionsFor(sites(200), std::nullopt);
    auto* window = new qv::CommandPaletteWindow(qv::CommandPaletteModel(actions), {});
    auto* plain = new PlainList(actions);
    Frames paletteFrames;
    Frames plainFrames;
    present(*window, paletteFrames);
    present(*plain, plainFrames);

    // Typing a query and deleting it again, one key at a time.
    const std::string query = "site 1";
    std::vector<std::string> steps;
    for (size_t n = 1; n <= query.size(); ++n) steps.push_back(query.substr(0, n));
    for (size_t n = query.size(); n-- > 0;) steps.push_back(query.substr(0, n));
    std::vector<double> firstWork, plainFirstWork;
    for (const std::string& text : steps) {
        firstWork.push_back(
            keystroke(paletteFrames, [&] { window->searchEntry().set_text(text); }).second);
        plainFirstWork.push_back(keystroke(plainFrames, [&] { plain->filter(text); }).second);
    }

    std::vector<double> work, plainTotal, plainWork;
    size_t step = 0;
    for (auto _ : state) {
        const std::string& text = steps[step++ % steps.size()];
        const auto [total, busy] =
            keystroke(paletteFrames, [&] { window->searchEntry().set_text(text); });
        work.push_back(busy);
        state.SetIterationTime(total / 1000);
        // After each typed and deleted query, the plain window types the same.
        if (step % steps.size() != 0) continue;
        for (const std::string& plainText : steps) {
            const auto [anchorTotal, anchorBusy] =
                keystroke(plainFrames, [&] { plain->filter(plainText); });
            plainTotal.push_back(anchorTotal);
            plainWork.push_back(anchorBusy);
        }
    }
    state.counters["work_ms"] = mean(work);
    state.counters["worst_work_ms"] = *std::max_element(work.begin(), work.end());
    state.counters["plain_ms"] = mean(plainTotal);
    state.counters["plain_work_ms"] = mean(plainWork);
    state.counters["plain_worst_work_ms"] = *std::max_element(plainWork.begin(), plainWork.end());
    state.counters["first_pass_worst_work_ms"] =
        *std::max_element(firstWork.begin(), firstWork.end());
    state.counters["plain_first_pass_worst_work_ms"] =
        *std::max_element(plainFirstWork.begin(), plainFirstWork.end());
    paletteFrames.unwatch();
    plainFrames.unwatch();
    window->destroy();
    delete window;
    plain->destroy();
    delete plain;
}
BENCHMARK(BM_PaletteKeystrokeToFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    qv::bench::startWindows();
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    const std::string name = "BM_PaletteKeystrokeToFrame";
    qv::bench::Targets targets;
    const auto total = runs.time(name);
    const auto plain = runs.counter(name, "plain_ms");
    if (total && plain) {
        std::printf(
            "palette keystroke to painted frame %.2f ms (work %.2f ms); plain GTK %.2f ms (work "
            "%.2f ms, longest %.2f ms)\n",
            *total, runs.counter(name, "work_ms").value_or(-1), *plain,
            runs.counter(name, "plain_work_ms").value_or(-1),
            runs.counter(name, "plain_worst_work_ms").value_or(-1));
        targets.check("palette keystroke to painted frame, mean, against plain GTK's",
                      *total / std::max(*plain, 0.001), "times", 1.25);
    } else {
        targets.unmeasured("palette keystroke to painted frame, mean, against plain GTK's",
                           "no keystroke", "times", 1.25);
    }
    std::printf("first pass, before timing: longest keystroke work %.2f ms; plain GTK %.2f ms\n",
                runs.counter(name, "first_pass_worst_work_ms").value_or(-1),
                runs.counter(name, "plain_first_pass_worst_work_ms").value_or(-1));
    targets.check("palette keystroke work in one frame, longest",
                  runs.counter(name, "worst_work_ms"), "ms", 16);
    return targets.verdict();
}
