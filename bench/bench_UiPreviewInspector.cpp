// Preview targets, measured under Xvfb with the cairo renderer (fixed, so runs compare):
//   - 10,000 console lines in one burst: store plus panel within 150 ms of main-thread time,
//     after a plain GTK list view has shown the same lines (printed beside it);
//   - a console filter switch within 100 ms before the frame that shows it is painted;
//   - scrolling the lines kept at no more than 33 ms per frame on average;
//   - after twenty switches between the preview and another screen, at most one preview web
//     process still runs;
//   - after a page has posted 1,000,000 console lines, the program's own PSS (its web processes
//     apart) is back within 50 MiB of what it was before;
//   - no WebKit library is mapped until the first preview shows; it loads the web module then.
// For information: the first preview's show (the module loaded and the first web view made) to
// its first painted frame and to its page loaded, against the second's.
// Run inside an X server: xvfb-run -a ./bench_UiPreviewInspector.
#include <adwaita.h>
#include <dirent.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <libsoup/soup.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/ScreenContext.h"
#include "App/ScreenFactories.h"
#include "BenchTargets.h"
#include "Controllers/Preview/InspectorController.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Engine/AgentEngine.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Keychain.h"
#include "Platform/Core/Preferences.h"
#include "Platform/Core/SecretStore.h"
#include "ProcessMaps.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/WebInspectorModel.h"
#include "Services/Notifications/AppNotifications.h"
#include "Services/Settings/SettingsStore.h"
#include "Views/Preview/ConsolePanel.h"
#include "Views/Preview/InspectorPanel.h"
#include "Views/Preview/PreviewView.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Runs the main loop until the window's frame clock has painted `frames` more frames.
void waitForPaints(Gtk::Widget& widget, int frames = 1) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (clock == nullptr) return;
    int painted = 0;
    const gulong id = g_signal_connect_swapped(clock, "after-paint",
                                               G_CALLBACK(+[](int* count) { ++*count; }), &painted);
    gtk_widget_queue_draw(widget.gobj());
    // Each frame painted asks for the next; a frame nobody asks for never comes.
    int asked = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (painted < frames && Clock::now() < deadline) {
        if (painted > asked) {
            asked = painted;
            gtk_widget_queue_draw(widget.gobj());
        }
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
    }
    g_signal_handler_disconnect(clock, id);
}

void pump(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

struct Figures {
    double burstCpu = 0;
    double plainBurstCpu = -1;
    double burstToPaint = 0;
    double filterToPaint = 0;
    double scrollFrame = 0;
    int webProcessesLeft = -1;
    int webKitBefore = -1;
    int webKitAfter = -1;
    // The first and second preview shows: to the first frame painted, to the page loaded.
    double showPaint[2] = {-1, -1};
    double showLoaded[2] = {-1, -1};
    double floodPssBefore = -1;
    double floodPssPeak = -1;
    double floodPssAfter = -1;
    double floodSeconds = -1;
    std::size_t floodLinesKept = 0;
};

// The same burst in plain GTK: the newest lines the store keeps, spliced at once into a string
// list shown by a list view (a level icon and the text a row) in a window of the panel's size.
// Main-thread CPU from the splice to the first frame painted with the rows.
double plainBurst(const std::vector<qv::Json>& messages) {
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(1000, 700);
    auto lines = Gtk::StringList::create({});
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        row->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("dialog-information-symbolic")));
        auto* text = Gtk::make_managed<Gtk::Label>();
        text->set_xalign(0);
        text->set_ellipsize(Pango::EllipsizeMode::END);
        row->append(*text);
        item->set_child(*row);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto line = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        auto* row = item->get_child();
        if (line && row) {
            static_cast<Gtk::Label*>(row->get_last_child())->set_text(line->get_string());
        }
    });
    Gtk::ScrolledWindow scroller;
    scroller.set_child(*Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(lines), factory));
    window.set_child(scroller);
    window.present();
    pump(std::chrono::milliseconds(300));
    waitForPaints(window, 2);

    const double cpu0 = threadCpuMs();
    std::vector<Glib::ustring> kept;
    const std::size_t from = messages.size() - qv::WebInspectorModel::kMaxConsoleLogs;
    for (std::size_t i = from; i < messages.size(); ++i) {
        kept.push_back(messages[i]["text"].get<std::string>());
    }
    lines->splice(0, 0, kept);
    waitForPaints(window);
    const double cpu = threadCpuMs() - cpu0;
    window.destroy();
    pump(std::chrono::milliseconds(50));
    return cpu;
}

void measureInspector(Figures& out) {
    auto store = std::make_shared<qv::WebInspectorModel>();
    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(1000, 700);
    auto* panel = Gtk::make_managed<qv::InspectorPanel>(std::make_shared<qv::InspectorController>(
        qv::InspectorController::Dependencies{.records = store}));
    window.set_child(*panel);
    window.present();
    pump(std::chrono::milliseconds(300));
    waitForPaints(window, 2);

    const char* levels[] = {"log", "info", "warn", "error"};
    std::vector<qv::Json> messages;
    messages.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        messages.push_back(qv::Json{
            {"type", "console"},
            {"level", levels[i % 4]},
            {"text", "line " + std::to_string(i) +
                         " of a page that logs in a loop: value=" + std::to_string(i * 7)}});
    }
    // The plain list goes first and pays what GTK loads once per process for a list of text
    // (fonts, glyphs, the list's own types), which the running program has long paid when its
    // console fills.
    out.plainBurstCpu = plainBurst(messages);
    const double cpu0 = threadCpuMs();
    const auto t0 = Clock::now();
    for (const qv::Json& message : messages) store->ingest(message);
    // The store keeps the newest of them, and the panel shows what it keeps.
    while (panel->console().shownRows() < qv::WebInspectorModel::kMaxConsoleLogs) {
        g_main_context_iteration(nullptr, TRUE);
    }
    waitForPaints(window);
    out.burstToPaint = ms(Clock::now() - t0);
    out.burstCpu = threadCpuMs() - cpu0;

    const auto t1 = Clock::now();
    store->setConsoleFilter(qv::WebInspectorModel::ConsoleFilter::Errors);
    waitForPaints(window);
    out.filterToPaint = ms(Clock::now() - t1);
    store->setConsoleFilter(qv::WebInspectorModel::ConsoleFilter::All);
    waitForPaints(window, 2);

    GtkWidget* scroller = gtk_widget_get_parent(GTK_WIDGET(panel->console().listView()));
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    constexpr int kFrames = 120;
    int frames = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    struct Scroll {
        GtkAdjustment* adjustment;
        int* frames;
        Clock::time_point* first;
        Clock::time_point* last;
    } scroll{adjustment, &frames, &first, &last};
    const gulong id = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](Scroll* s) {
            const auto now = Clock::now();
            if (*s->frames == 0) *s->first = now;
            *s->last = now;
            ++*s->frames;
            // One page down per frame, as a fast fling would.
            gtk_adjustment_set_value(s->adjustment,
                                     gtk_adjustment_get_value(s->adjustment) +
                                         gtk_adjustment_get_page_size(s->adjustment));
        }),
        &scroll);
    gtk_adjustment_set_value(adjustment, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (frames <= kFrames && Clock::now() < deadline) {
        gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
        g_main_context_iteration(nullptr, TRUE);
    }
    g_signal_handler_disconnect(clock, id);
    out.scrollFrame = frames > 1 ? ms(last - first) / (frames - 1) : -1;
    window.destroy();
    pump(std::chrono::milliseconds(50));
}

// How many WebKit and JavaScriptCore libraries are mapped into this process.
int webKitLibrariesMapped() { return qv::bench::webKitLibrariesMapped("/proc/self/maps"); }

int webProcesses() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    const std::string parent = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == parent && state != "Z" &&
            line.substr(open + 1, close - open - 1).starts_with("WebKitWebProces")) {
            ++count;
        }
    }
    closedir(proc);
    return count;
}

void servePage(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
    static const char page[] =
        "<!doctype html><html><head><title>Bench</title></head><body><h1>Bench</h1>"
        "<script>console.error('boom');</script></body></html>";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page,
                                     sizeof page - 1);
}

void measureSwitches(Figures& out) {
    std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
    if (g_mkdtemp(pattern.data()) == nullptr) return;
    const fs::path dir(pattern);

    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, servePage, nullptr, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    gchar* address = g_uri_to_string(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    qv::AppNotifications notifications;
    auto keychain = std::make_shared<qv::Keychain>(std::make_shared<qv::MemorySecretStore>());
    auto settings = std::make_shared<qv::SettingsStore>(dir / "settings.json", keychain);
    qv::SiteWorkspace site;
    site.name = "Bench";
    site.gitOwner = "bench";
    site.gitRepo = "site";
    site.deploymentConfig["liveURL"] = address;
    settings->setWorkspaces({site});
    auto browser = std::make_shared<qv::BrowserController>(notifications);
    auto preferences = std::make_shared<qv::Preferences>(dir / "preferences.ini");
    auto engine = std::make_shared<qv::AgentEngine>(settings, browser, preferences);
    qv::ScreenContext context;
    context.settings = settings;
    context.browser = browser;
    context.engine = engine;
    context.preferences = preferences;
    context.notifications = &notifications;

    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(1100, 800);
    window.present();
    waitForPaints(window, 2);
    out.webKitBefore = webKitLibrariesMapped();
    for (int i = 0; i < 20; ++i) {
        // The root view builds the shown screen afresh and destroys the one before.
        const auto shown = Clock::now();
        auto* preview = static_cast<qv::PreviewView*>(qv::makePreviewScreen(context));
        window.set_child(*preview);
        if (i < 2) {
            waitForPaints(window);
            out.showPaint[i] = ms(Clock::now() - shown);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!browser->inspector()->performance().loadTimeMs && Clock::now() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        if (i < 2 && browser->inspector()->performance().loadTimeMs) {
            out.showLoaded[i] = ms(Clock::now() - shown);
        }
        if (i == 0) out.webKitAfter = webKitLibrariesMapped();
        window.set_child(*Gtk::make_managed<Gtk::Label>("Sites"));
        pump(std::chrono::milliseconds(20));
    }
    // WebKit ends a terminated process within about two seconds.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (webProcesses() > 1 && Clock::now() < deadline) pump(std::chrono::milliseconds(50));
    out.webProcessesLeft = webProcesses();
    window.destroy();
    pump(std::chrono::milliseconds(50));
    g_free(address);
    g_object_unref(server);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The program's own proportional set size (web processes are processes of their own).
double ownPssMiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) return std::strtod(line.c_str() + 4, nullptr) / 1024.0;
    }
    return -1;
}

// A quiet page, and one that posts 1,000,000 console lines in bursts and then says it is done.
void serveFloodPages(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer) {
    static const char quiet[] =
        "<!doctype html><html><head><title>Quiet</title></head><body><h1>Quiet</h1></body></html>";
    static const char flood[] =
        "<!doctype html><html><head><title>Flood</title></head><body><h1>Flood</h1><script>"
        "var i = 0;"
        "function burst() {"
        "  for (var k = 0; k < 10000 && i < 1000000; k++, i++)"
        "    console.log('tick ' + i + ' of a page that posts in a loop');"
        "  if (i < 1000000) setTimeout(burst, 0); else console.error('flood over');"
        "}"
        "setTimeout(burst, 0);"
        "</script></body></html>";
    const bool isFlood = std::string_view(path) == "/flood";
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC,
                                     isFlood ? flood : quiet,
                                     isFlood ? sizeof flood - 1 : sizeof quiet - 1);
}

// The preview shown with its console, a page posting 1,000,000 lines: the program's own PSS
// before the flood and once it has stopped.
void measureFlood(Figures& out) {
    std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
    if (g_mkdtemp(pattern.data()) == nullptr) return;
    const fs::path dir(pattern);

    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, serveFloodPages, nullptr, nullptr);
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server);
    gchar* address = g_uri_to_string(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    const std::string base = address;

    qv::AppNotifications notifications;
    auto keychain = std::make_shared<qv::Keychain>(std::make_shared<qv::MemorySecretStore>());
    auto settings = std::make_shared<qv::SettingsStore>(dir / "settings.json", keychain);
    qv::SiteWorkspace site;
    site.name = "Bench";
    site.gitOwner = "bench";
    site.gitRepo = "site";
    site.deploymentConfig["liveURL"] = base;
    settings->setWorkspaces({site});
    auto browser = std::make_shared<qv::BrowserController>(notifications);
    auto preferences = std::make_shared<qv::Preferences>(dir / "preferences.ini");
    auto engine = std::make_shared<qv::AgentEngine>(settings, browser, preferences);
    qv::ScreenContext context;
    context.settings = settings;
    context.browser = browser;
    context.engine = engine;
    context.preferences = preferences;
    context.notifications = &notifications;

    Gtk::Window window;
    window.set_decorated(false);
    window.set_default_size(1100, 800);
    window.present();
    auto* preview = static_cast<qv::PreviewView*>(qv::makePreviewScreen(context));
    window.set_child(*preview);
    auto store = browser->inspector();
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!store->performance().loadTimeMs && Clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    pump(std::chrono::seconds(2));
    out.floodPssBefore = ownPssMiB();

    const auto start = Clock::now();
    browser->navigate(base + "flood");
    auto over = [&] {
        return !store->consoleLogs().empty() && store->consoleLogs().back().text == "flood over";
    };
    double peak = out.floodPssBefore;
    deadline = Clock::now() + std::chrono::seconds(600);
    while (!over() && Clock::now() < deadline) {
        pump(std::chrono::milliseconds(200));
        peak = std::max(peak, ownPssMiB());
    }
    out.floodSeconds = over() ? ms(Clock::now() - start) / 1000 : -1;
    // What is left once the page is quiet again.
    pump(std::chrono::seconds(3));
    out.floodPssAfter = ownPssMiB();
    out.floodPssPeak = peak;
    out.floodLinesKept = store->consoleLogs().size();

    window.destroy();
    pump(std::chrono::milliseconds(50));
    g_free(address);
    g_object_unref(server);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

int main() {
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    // Web processes run unsandboxed where the bench runs as root in a container.
    g_setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", FALSE);
    g_setenv("QV_TEST_HOST", "1", TRUE);
    Gtk::init_gtkmm_internals();
    gtk_init();
    adw_init();
    // The application's own styles, so rows have their real sizes.
    qv::ThemeCssProvider::install();
    qv::installComponentStyles();
    auto styles = Gtk::CssProvider::create();
    styles->load_from_resource("/app/quorvane/Quorvane/css/preview.css");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), styles,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    Figures figures;
    measureInspector(figures);
    measureSwitches(figures);
    measureFlood(figures);

    std::printf("renderer: cairo\n");
    std::printf("burst of 10,000 lines, store + panel: %.1f ms to paint (for information)\n",
                figures.burstToPaint);
    qv::bench::Targets targets;
    std::printf(
        "burst of 10,000 console lines: %.1f ms main-thread CPU; the same lines in a plain GTK "
        "list view before it, with GTK's first-time loading, %.1f ms (for information)\n",
        figures.burstCpu, figures.plainBurstCpu);
    targets.check("burst of 10,000 console lines, store and panel main-thread CPU",
                  figures.burstCpu, "ms", 150);
    targets.check("console filter switch to paint", figures.filterToPaint, "ms", 100);
    if (figures.scrollFrame > 0) {
        targets.check("console scrolling, mean frame", figures.scrollFrame, "ms", 33);
    } else {
        targets.unmeasured("console scrolling, mean frame", "no frame painted", "ms", 33);
    }
    // For information: what the first preview costs for loading the web module and making the
    // first web view, against a preview shown again.
    auto figure = [](double value, const char* missing) {
        return value < 0 ? std::string(missing) : std::to_string(std::lround(value)) + " ms";
    };
    const char* shows[] = {"first (web module loaded, first web view)", "second"};
    for (int i = 0; i < 2; ++i) {
        std::printf("preview shown the %s: first frame %s, page loaded %s\n", shows[i],
                    figure(figures.showPaint[i], "not painted").c_str(),
                    figure(figures.showLoaded[i], "not loaded").c_str());
    }
    targets.check("WebKit libraries mapped before the first preview", figures.webKitBefore,
                  "libraries", 0);
    targets.check("WebKit libraries mapped once the first preview shows", figures.webKitAfter,
                  "libraries", 2, qv::bench::Limit::AtLeast);
    if (figures.webProcessesLeft >= 0) {
        targets.check("preview web processes after 20 switches", figures.webProcessesLeft,
                      "processes", 1);
    } else {
        targets.unmeasured("preview web processes after 20 switches", "no process list",
                           "processes", 1);
    }
    if (figures.floodSeconds >= 0) {
        std::printf(
            "console flood of 1,000,000 lines: %.1f s, own PSS %.1f MiB before, %.1f MiB "
            "at the peak, %.1f MiB after; %zu lines kept\n",
            figures.floodSeconds, figures.floodPssBefore, figures.floodPssPeak,
            figures.floodPssAfter, figures.floodLinesKept);
        targets.check("own PSS after a 1,000,000-line console flood, over before",
                      figures.floodPssAfter - figures.floodPssBefore, "MiB", 50);
    } else {
        targets.unmeasured("own PSS after a 1,000,000-line console flood, over before",
                           "the flood did not end", "MiB", 50);
    }
    return targets.verdict();
}
