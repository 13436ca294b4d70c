// Site list and history targets, measured on the real views under an X server (run-bench gives
// one):
// - 200 sites: the list built and painted within 150 ms; a keystroke of the search filters the
//   grid within 5 ms (reported to the next painted frame as well);
// - scrolling through all 200 cards keeps at most 3 thumbnail web processes, and none is left
//   once the list is gone;
// - 5,000 commits from a server that ignores per_page: the load applied within 100 ms (reported
//   from the refresh to the painted list, HTTP and JSON reading included); a keystroke of the
//   search within 50 ms.
#include <adwaita.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/AppStyles.h"
#include "App/ScreenContext.h"
#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Platform/Core/Http.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/GitHub/GitHubClient.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/History/HistoryView.h"
#include "Views/Sites/SiteThumbnails.h"
#include "Views/Sites/SitesView.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the main loop for a fixed time. The iterations do not block, so the wait ends on time even
// when no event arrives, and the 1 ms sleep keeps an idle wait from taking a whole core.
void spin(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

// Runs the main loop until the condition holds and returns its final value, so a caller can tell
// success from a timeout. The condition is tested before the first iteration, so one that already
// holds costs no wait. Iterations block: the condition and the deadline are looked at again each
// time the loop has handled something.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!condition() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    return condition();
}

// Paints of a window's frame clock.
struct PaintWatch {
    // Needs a window that is already realized, because a widget has no frame clock before that;
    // openWindow waits for the mapping for this reason too.
    explicit PaintWatch(Gtk::Window& window) : window_(window) {
        // Held: the clock may outlive the window that gave it.
        clock_ =
            GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()))));
        // The swapped connection passes the address of paints_ as the handler's first argument, so
        // the watch must stay at one address while connected and must not be copied or moved.
        handler_ = g_signal_connect_swapped(clock_, "after-paint",
                                            G_CALLBACK(+[](int* count) { ++*count; }), &paints_);
    }
    // The handler holds a pointer into this object, so it has to go first; the clock is released
    // after that, as the disconnect still uses it.
    ~PaintWatch() {
        if (g_signal_handler_is_connected(clock_, handler_)) {
            g_signal_handler_disconnect(clock_, handler_);
        }
        g_object_unref(clock_);
    }
    // Waits for the next painted frame.
    void next() {
        // The count is taken before the redraw is queued, so only a frame finished after this
        // point ends the wait. queue_draw makes sure there is such a frame even when nothing on
        // screen has changed.
        const int seen = paints_;
        window_.queue_draw();
        spinUntil([&] { return paints_ > seen; }, std::chrono::seconds(5));
    }
    int paints_ = 0;
    Gtk::Window& window_;
    GdkFrameClock* clock_;
    gulong handler_;
};

// WebKit's web processes that are children of this program and still running.
// Web processes started by this program, sandboxed (a grandchild under bubblewrap) or not.
int webProcesses() {
    struct Entry {
        long parent = 0;
        bool web = false;
    };
    // The process table is read in full and judged afterwards, because readdir may list a child
    // before its parent and the walk up needs the parents.
    std::map<long, Entry> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // Entries such as /proc/meminfo have no stat file below them, and a process may end
        // between readdir and the open; both give no line and are skipped.
        if (!std::getline(stat, line)) continue;
        // The line reads like 812 (name) S 640, and the name may itself hold spaces or
        // parentheses, so it is cut at the first opening and the last closing one. From close + 2
        // the rest starts with S 640, which gives state S and parent 640.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        const std::string comm = line.substr(open + 1, close - open - 1);
        // The kernel cuts the name to 15 characters, which is why the prefix lacks its last
        // letter. A zombie has ended and only waits to be reaped, so it does not count. The
        // entries "self" and "thread-self" turn into key 0 through atol, where the walk up below
        // never looks.
        processes[std::atol(entry->d_name)] =
            Entry{parent, state != "Z" && comm.starts_with("WebKitWebProces")};
    }
    ::closedir(proc);
    const long self = ::getpid();
    int count = 0;
    for (const auto& [pid, entry] : processes) {
        if (!entry.web) continue;
        // A web process forks now and then (a helper about to start); until the child's exec
        // it carries the same name, but it is no page process of its own.
        if (auto parent = processes.find(entry.parent);
            parent != processes.end() && parent->second.web) {
            continue;
        }
        // Climbs from parent to parent until it meets this program, so that a sandboxed process
        // with launchers in between counts too: with 900 under 870 under 640, and 640 being this
        // program, 900 is counted at the second step. The walk ends uncounted at process 1 or at a
        // parent that is not in the table.
        for (long up = entry.parent; up > 1;) {
            if (up == self) {
                ++count;
                break;
            }
            auto found = processes.find(up);
            if (found == processes.end()) break;
            up = found->second.parent;
        }
    }
    return count;
}

// A loopback server: "/page/N" is a small page, "/repos/octo/orchard/commits" 5,000 commits.
class Loopback {
public:
    Loopback() {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &Loopback::handle, this, nullptr);
        // Port 0 lets the system pick a free port, so the real address has to be read back from
        // the server below. Requests are handled on the main context, so nothing is answered until
        // a caller runs the loop, and commits_ can still be filled after this call.
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server_);
        gchar* text = g_uri_to_string(static_cast<GUri*>(uris->data));
        base_ = text;
        // Callers append paths that begin with a slash, so a base ending in ":40000/" is kept as
        // ":40000"; otherwise "/page/3" would follow a second slash.
        if (!base_.empty() && base_.back() == '/') base_.pop_back();
        g_free(text);
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        commits_ = commitsBody(5000);
    }
    ~Loopback() { g_object_unref(server_); }
    const std::string& base() const { return base_; }
    const std::string& commits() const { return commits_; }

private:
    static std::string commitsBody(int count) {
        qv::Json out = qv::Json::array();
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i < count; ++i) {
            // Seven commits share each hour, newest first: commits 0 to 6 carry the current time,
            // 7 to 13 one hour earlier, and the last, 4999, lies 714 hours back, so the list
            // covers about 30 days.
            const auto when = std::chrono::system_clock::to_time_t(now - std::chrono::hours(i / 7));
            char date[32];
            std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
            // Ten digits plus 30 fixed characters give the 40 characters of a SHA-1, and the
            // leading number makes each one distinct.
            out.push_back(
                {{"sha", std::to_string(1000000000 + i) + "abcdef0123456789abcdef01234567"},
                 {"commit",
                  {{"message", "Change number " + std::to_string(i) +
                                   "\n\nWith a longer body that explains the change."},
                   {"author", {{"name", i % 3 ? "Ana Silva" : "Kim Park"}, {"date", date}}}}}});
        }
        return out.dump();
    }

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self) {
        auto* loopback = static_cast<Loopback*>(self);
        const std::string route = path;
        if (route.starts_with("/repos/")) {
            // Any path under /repos/ gets the full list, whatever page the query asks for; the
            // body is copied for each answer.
            soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY,
                                             loopback->commits_.data(), loopback->commits_.size());
        } else {
            // Static, because SOUP_MEMORY_STATIC hands over the pointer without a copy and the
            // bytes have to outlive the response.
            static const std::string page =
                "<body style='background:#3a7;margin:0'><h1 style='color:white'>Site</h1></body>";
            soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page.data(),
                                             page.size());
        }
        soup_server_message_set_status(message, 200, nullptr);
    }

    SoupServer* server_;
    std::string base_;
    std::string commits_;
};

// The long-lived objects the views read, over a temporary folder and an in-memory keyring.
struct World {
    fs::path dir;
    // Member order matters: keychain is built from secrets, so it has to be declared after it. The
    // settings store waits for the constructor body, because it also needs the folder made there.
    std::shared_ptr<qv::MemorySecretStore> secrets = std::make_shared<qv::MemorySecretStore>();
    std::shared_ptr<qv::Keychain> keychain = std::make_shared<qv::Keychain>(secrets);
    std::shared_ptr<qv::SettingsStore> settings;
    std::shared_ptr<qv::HttpClient> http = std::make_shared<qv::HttpClient>();
    qv::AppNotifications notifications;

    World() {
        // g_mkdtemp replaces the X characters inside the buffer it is given and returns that same
        // buffer, so the pattern has to be a writable string that lives until dir has copied it.
        std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
        dir = g_mkdtemp(pattern.data());
        settings = std::make_shared<qv::SettingsStore>(dir / "settings.json", keychain,
                                                       dir / "production.json");
    }
    ~World() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        fs::remove_all(dir, ec);
    }
    // count must be at least 1, because the first site is made the active one. That site uses the
    // repository name "orchard"; the others get repo-2, repo-3 and so on. Each live URL has its
    // own page number, so no two sites share an address.
    void addSites(int count, const std::string& pageBase) {
        std::vector<qv::SiteWorkspace> sites;
        for (int i = 0; i < count; ++i) {
            qv::SiteWorkspace site;
            site.name = "Site " + std::to_string(i + 1);
            site.gitOwner = "octo";
            site.gitRepo = i == 0 ? "orchard" : "repo-" + std::to_string(i + 1);
            site.techStack = qv::kAllTechStacks[static_cast<std::size_t>(i) % 8];
            site.deploymentConfig["liveURL"] = pageBase + "/page/" + std::to_string(i);
            sites.push_back(site);
        }
        settings->setWorkspaces(sites);
        settings->setActiveWorkspaceID(sites.front().id);
    }
    // The notifications pointer in the result refers to this object's own member, so the World has
    // to outlive whatever is built from the context.
    qv::ScreenContext context(const std::string& gitHub) {
        qv::ScreenContext out;
        out.settings = settings;
        out.keychain = keychain;
        out.http = http;
        out.gitHubBaseURL = gitHub;
        out.notifications = &notifications;
        return out;
    }
    qv::SitesController::Dependencies sites(const std::string& gitHub) {
        return {.settings = settings, .http = http, .keychain = keychain, .gitHubBaseURL = gitHub};
    }
};

// Returns once the window is mapped, or after 5 s, so that opening it stays out of the timings and
// its frame clock exists for PaintWatch. The caller owns the window and has to destroy and delete
// it, as closeWindow does.
Gtk::Window* openWindow() {
    auto* window = new Gtk::Window();
    window->set_default_size(1400, 900);
    window->set_child(*Gtk::make_managed<Gtk::Box>());
    window->present();
    spinUntil([&] { return window->get_mapped(); }, std::chrono::seconds(5));
    return window;
}

// GTK keeps its own reference to a toplevel, which destroy() makes it drop; the delete that
// follows ends the C++ object.
void closeWindow(Gtk::Window* window) {
    window->destroy();
    delete window;
}

// Returns true when the benchmark has to return at once; the run is then already marked as failed
// with a message.
bool needsDisplay(benchmark::State& state) {
    if (gdk_display_get_default() != nullptr) return false;
    state.SkipWithError("needs a display");
    return true;
}

void BM_SitesListBuiltAndPainted(benchmark::State& state) {
    if (needsDisplay(state)) return;
    qv::installAppStyles();
    Loopback loopback;
    World world;
    world.addSites(200, loopback.base());
    // Declared outside the loop and passed by reference to each view, so it outlives the views
    // that use it.
    qv::SiteThumbnails thumbnails(qv::SiteThumbnails::Options{.maxLoads = 0});
    auto* window = openWindow();
    PaintWatch paints(*window);
    double worst = 0;
    // The three times start from the same moment and include one another: fitted contains
    // constructed, and the painted time contains both, so they must not be added up. The counters
    // keep the worst iteration, while the target in main is about the mean.
    double constructed = 0;
    double fitted = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* view = Gtk::make_managed<qv::SitesView>(
            std::make_shared<qv::SitesController>(world.sites("")), thumbnails);
        window->set_child(*view);
        constructed = std::max(constructed, msSince(start));
        // Until the grid has fitted its columns to the width and that frame is painted.
        spinUntil([&] { return view->columns().width > 0; }, std::chrono::seconds(5));
        fitted = std::max(fitted, msSince(start));
        paints.next();
        const double ms = msSince(start);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        // Replacing the child drops the managed view. This comes after the time is recorded, so
        // the teardown is not charged to the iteration, and the short spin lets work left by it
        // run before the next start is taken.
        window->set_child(*Gtk::make_managed<Gtk::Box>());
        spin(std::chrono::milliseconds(20));
    }
    state.counters["worst_ms"] = worst;
    state.counters["constructed_ms"] = constructed;
    state.counters["fitted_ms"] = fitted;
    closeWindow(window);
}
BENCHMARK(BM_SitesListBuiltAndPainted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_SitesSearchKeystroke(benchmark::State& state) {
    if (needsDisplay(state)) return;
    qv::installAppStyles();
    Loopback loopback;
    World world;
    world.addSites(200, loopback.base());
    qv::SiteThumbnails thumbnails(qv::SiteThumbnails::Options{.maxLoads = 0});
    auto* window = openWindow();
    PaintWatch paints(*window);
    auto* view = Gtk::make_managed<qv::SitesView>(
        std::make_shared<qv::SitesController>(world.sites("")), thumbnails);
    window->set_child(*view);
    // Timing must begin with all 200 sites in the grid's model; on a partly filled list the first
    // keystrokes would have less to filter.
    spinUntil(
        [&] {
            return g_list_model_get_n_items(G_LIST_MODEL(view->grid().get_model()->gobj())) == 200;
        },
        std::chrono::seconds(10));
    paints.next();

    const std::string query = "site 1";
    std::vector<std::string> steps;
    for (size_t n = 1; n <= query.size(); ++n) steps.push_back(query.substr(0, n));
    // Deletes the query again after typing it: "s" to "site 1" is six steps, and "site " back to
    // the empty text another six. Each step differs from the one before, also when the cycle
    // restarts, so each set_text is a real change; 60 iterations make five full rounds.
    for (size_t n = query.size(); n-- > 0;) steps.push_back(query.substr(0, n));
    size_t step = 0;
    double worstFilter = 0;
    double worstFrame = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        view->searchField().set_text(steps[step++ % steps.size()]);
        const double filter = msSince(start);
        paints.next();
        const double frame = msSince(start);
        worstFilter = std::max(worstFilter, filter);
        worstFrame = std::max(worstFrame, frame);
        // The reported time ends when set_text returns, so it covers just the work done inside
        // that call; the wait for the frame goes to a counter.
        state.SetIterationTime(filter / 1000);
    }
    state.counters["worst_filter_ms"] = worstFilter;
    state.counters["worst_to_paint_ms"] = worstFrame;
    closeWindow(window);
}
BENCHMARK(BM_SitesSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_SitesThumbnailsWhileScrollingAll(benchmark::State& state) {
    if (needsDisplay(state)) return;
    qv::installAppStyles();
    Loopback loopback;
    World world;
    world.addSites(200, loopback.base());
    // Lives outside the loop and so is still there after the window is deleted: the count after
    // leaving shows what the closed list gives up, not what destroying this object would.
    qv::SiteThumbnails thumbnails(qv::SiteThumbnails::Options{});
    for (auto _ : state) {
        auto* window = openWindow();
        auto* view = Gtk::make_managed<qv::SitesView>(
            std::make_shared<qv::SitesController>(world.sites("")), thumbnails);
        window->set_child(*view);
        // The grid gets its sites a row a frame after the first screenful; a user scrolls after.
        spinUntil(
            [&] {
                return g_list_model_get_n_items(G_LIST_MODEL(view->grid().get_model()->gobj())) ==
                       200;
            },
            std::chrono::seconds(10));
        int mostProcesses = 0;
        std::size_t mostViews = 0;
        auto sample = [&] {
            mostProcesses = std::max(mostProcesses, webProcesses());
            mostViews = std::max(mostViews, thumbnails.liveViews());
        };
        auto adjustment = view->grid().get_vadjustment();
        const auto start = Clock::now();
        // Half a page at a time, pausing long enough for the cards in view to start loading.
        while (adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper()) {
            // The upper end is read afresh at each test, and set_value stops at upper minus one
            // page, which is where the loop ends. With a page of 900 and an upper end of 9900, 20
            // steps of 450 reach 9000, and 9000 + 900 is no longer below 9900.
            adjustment->set_value(adjustment->get_value() + adjustment->get_page_size() / 2);
            const auto step = Clock::now();
            while (Clock::now() - step < std::chrono::milliseconds(400)) {
                g_main_context_iteration(nullptr, FALSE);
                sample();
                g_usleep(2000);
            }
        }
        const double scrolled = msSince(start);
        window->destroy();
        delete window;
        // Leaving the list: every web process ends.
        const auto left = Clock::now();
        // Sampling goes on after the window is gone, so a process started late still counts
        // towards the peak. The wait ends at the first count of zero or on the timeout, and the
        // processes are then counted once more for the counter.
        spinUntil(
            [&] {
                sample();
                return webProcesses() == 0;
            },
            std::chrono::seconds(10));
        // Mostly the sum of the pauses: 20 steps take at least 8 s however fast the cards are
        // drawn.
        state.SetIterationTime(scrolled / 1000);
        state.counters["most_web_processes"] = mostProcesses;
        state.counters["most_live_views"] = static_cast<double>(mostViews);
        state.counters["web_processes_after_leaving"] = webProcesses();
        state.counters["ms_until_none_left"] = msSince(left);
        state.counters["pictures_MB"] = thumbnails.pictureBytes() / 1048576.0;
    }
}
BENCHMARK(BM_SitesThumbnailsWhileScrollingAll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Opens a history view on the loopback server and waits for its first 5,000 commits, for at most
// 20 s, so the benchmarks time a view that is already loaded. The destructor body closes the
// window before the members are destroyed, so the server and the settings are still there while
// the view goes.
struct HistoryBench {
    Loopback loopback;
    World world;
    Gtk::Window* window = nullptr;
    // Managed, so the window owns it: this pointer must not be deleted and is valid only while the
    // window is.
    qv::HistoryView* view = nullptr;

    HistoryBench() {
        world.addSites(1, loopback.base());
        // Stored before the view is created, so the token is already there for the first load.
        world.keychain->set("tok", "github.token");
        qv::installAppStyles();
        window = openWindow();
        const qv::ScreenContext context = world.context(loopback.base());
        view = Gtk::make_managed<qv::HistoryView>(qv::HistoryController::create(
            {context.settings, context.gitHubBaseURL, context.http, [] { return qv::now(); }}));
        window->set_child(*view);
        spinUntil([&] { return view->controller().commits().size() == 5000; },
                  std::chrono::seconds(20));
    }
    ~HistoryBench() { closeWindow(window); }
};

void BM_HistoryLoadAppliedAndPainted(benchmark::State& state) {
    if (needsDisplay(state)) return;
    HistoryBench bench;
    PaintWatch paints(*bench.window);
    auto& controller = bench.view->controller();
    double worst = 0;
    double worstParse = 0;
    for (auto _ : state) {
        // A refresh brings the same 5,000 commits again, so their number cannot tell when it is
        // done; a changed version can. It is read before refresh() so that the change cannot be
        // missed.
        const auto version = controller.commitsVersion();
        const auto start = Clock::now();
        controller.refresh();
        spinUntil([&] { return controller.commitsVersion() != version; }, std::chrono::seconds(10));
        paints.next();
        const double ms = msSince(start);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);

        // Reads the same bytes once more, outside the reported time, to show how much of a refresh
        // goes to JSON. DoNotOptimize keeps the compiler from dropping the unused result.
        const auto parse = Clock::now();
        benchmark::DoNotOptimize(qv::GitHubClient::readCommits(bench.loopback.commits()));
        worstParse = std::max(worstParse, msSince(parse));
    }
    state.counters["worst_ms"] = worst;
    state.counters["json_reading_ms"] = worstParse;
    state.counters["commits"] = static_cast<double>(controller.commits().size());
}
BENCHMARK(BM_HistoryLoadAppliedAndPainted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

void BM_HistorySearchKeystroke(benchmark::State& state) {
    if (needsDisplay(state)) return;
    HistoryBench bench;
    PaintWatch paints(*bench.window);
    // Eight characters make 16 steps of typing and deleting, so 32 iterations run the query twice.
    const std::string query = "number 4";
    std::vector<std::string> steps;
    for (size_t n = 1; n <= query.size(); ++n) steps.push_back(query.substr(0, n));
    for (size_t n = query.size(); n-- > 0;) steps.push_back(query.substr(0, n));
    size_t step = 0;
    double worst = 0;
    double worstHandler = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bench.view->searchField().set_text(steps[step++ % steps.size()]);
        worstHandler = std::max(worstHandler, msSince(start));
        paints.next();
        const double ms = msSince(start);
        worst = std::max(worst, ms);
        // Unlike in the sites search, the reported time runs up to the painted frame; the time
        // inside set_text is kept only as a counter.
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_to_paint_ms"] = worst;
    state.counters["worst_handler_ms"] = worstHandler;
}
BENCHMARK(BM_HistorySearchKeystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(32);

}  // namespace

int main(int argc, char** argv) {
    // One renderer for all figures: under Xvfb the GL renderer draws through a software
    // rasterizer, which would dominate every frame; cairo is what such a machine really uses.
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    // No Gtk::Application is created here, so gtkmm's wrapper types have to be registered by hand
    // before the first widget is made.
    Gtk::init_gtkmm_internals();
    gtk_init();
    adw_init();
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    qv::bench::Targets targets;
    // The names in these checks are plain strings that have to match the benchmark functions and
    // the counter keys they set; renaming one needs the same change here.
    targets.check("200 sites list built and painted, mean",
                  runs.time("BM_SitesListBuiltAndPainted"), "ms", 150);
    targets.check("200 sites search keystroke filtered, mean", runs.time("BM_SitesSearchKeystroke"),
                  "ms", 5);
    const std::string scrolling = "BM_SitesThumbnailsWhileScrollingAll";
    targets.check("thumbnail web processes while scrolling 200 cards",
                  runs.counter(scrolling, "most_web_processes"), "processes", 3);
    targets.check("thumbnail web processes after leaving the list",
                  runs.counter(scrolling, "web_processes_after_leaving"), "processes", 0);
    targets.check("5,000 commits refresh to painted list, mean",
                  runs.time("BM_HistoryLoadAppliedAndPainted"), "ms", 100);
    targets.check("history search keystroke to painted frame, mean",
                  runs.time("BM_HistorySearchKeystroke"), "ms", 50);
    return targets.verdict();
}
