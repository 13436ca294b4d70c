// Whole-program figures, under Xvfb with the cairo renderer (GSK_RENDERER=cairo, set here for
// every program so that they are timed alike), each the median of 5 launches; the first frames
// the median of 9 (a single round's ratio moves by half on an idle machine; the memory figures,
// 10 s of idle each, come from the first 5).
// The yardstick is the bare window: bare-gtkmm-window beside this program, a bare gtkmm window as
// a gtkmm program is normally written (one Gtk::Application presenting one empty Gtk::Window of
// the main window's default size, 1180x780), linked against gtkmm alone, so that it loads the
// C++ toolkit libraries the program must link too. It marks its first frame as the program does.
// A plain GTK window (this program with --plain-gtk-window, GTK loaded at run time) and a bare
// libadwaita window (--bare-adwaita-window: the same started as the program starts libadwaita, so
// with libadwaita's stylesheet in place of GTK's stock theme) are timed beside it with the empty
// profile, for information only: they tell the toolkit's share from the program's own.
// - launch to the root view's first painted frame (QV_BENCH_FIRST_FRAME: the frame clock's first
//   after-paint with the root view mapped) against the bare window timed the same way, one
//   bare window and one launch a round, the median of the rounds' ratios: at most 1.15 times the
//   bare window's with an empty profile; with 1,000 saved conversations (about 43 MB) and 200
//   sites at most 1.15 times the empty profile's (the median of the rounds' ratios to the bare
//   window, over the empty profile's), and 3.0 times the bare window's with the site list shown;
// - proportional memory (PSS) 10 s after the first frame: at most 1.25 times the bare window's
//   (also 10 s after its first frame, measured while it runs alone) with an empty profile; the
//   heavy profile adds at most 2.5 times its conversation file; the site list of 200 sites adds
//   at most 25 MiB; web processes are counted apart;
// - no WebKit or JavaScriptCore library mapped in the program (its /proc/<pid>/maps) while no
//   screen with a web view has been shown, in every profile; mapped once the preview shows;
// - a 40 KB answer in 2,000 chunks streamed into a 200-message conversation with the preview
//   shown (QV_BENCH_LOOP_STATS: every main-loop turn outside poll): longest turn at most 50 ms,
//   99th percentile at most 16 ms;
// - launch to the bridge's port file within 1.5 times the first frame of the bare window
//   started just before it, the median of 5 rounds' ratios: the bridge opens when the window
//   first shows, so the bare window's start-up is its floor (a fixed 1.5 s missed on a loaded
//   machine by that floor alone).
// The streaming figure needs a secret service (it stores a key and a token); scripts/run-bench
// gives it a throw-away keyring in a session of its own.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <glib-object.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchProfile.h"
#include "BenchProgram.h"
#include "BenchRuns.h"
#include "BenchTargets.h"
#include "ProcessMaps.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qv::bench::haveDisplay;
using qv::bench::LoopbackServer;
using qv::bench::pssOf;
using qv::bench::rssOf;
using qv::bench::runThroughBridge;
using qv::bench::Scratch;
using qv::bench::selfDir;
using qv::bench::spawn;
using qv::bench::stop;
using qv::bench::storeSecret;
using qv::bench::waitForFile;

constexpr const char* kPlainWindowFlag = "--plain-gtk-window";
constexpr const char* kAdwaitaWindowFlag = "--bare-adwaita-window";
constexpr const char* kBareWindowProgram = "bare-gtkmm-window";
constexpr const char* kMarkerVariable = "QV_BENCH_MARKER";
// The program writes this file at its first painted frame.
constexpr const char* kFirstFrameVariable = "QV_BENCH_FIRST_FRAME";

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// For information beside the bare window: one empty plain GTK window, or with `adwaita` one started
// by libadwaita, which leaves a marker file at the first frame painted after it is mapped, timed
// as the application times its first frame. GTK and libadwaita are loaded at run time because the
// benchmarks link only the toolkit-free core.
bool plainWindowPainted = false;

void plainWindowAfterPaint(void*, void*) { plainWindowPainted = true; }

int plainWindow(bool adwaita) {
    void* gtk = dlopen("libgtk-4.so.1", RTLD_NOW);
    if (gtk == nullptr) return 2;
    auto init = reinterpret_cast<void (*)()>(dlsym(gtk, "gtk_init"));
    if (!init) return 2;
    if (adwaita) {
        // As the program starts: GTK's stock theme is named away while the display's settings
        // are made, and the override lifted before libadwaita looks (it brings no stylesheet
        // while one is set).
        void* adw = dlopen("libadwaita-1.so.0", RTLD_NOW);
        auto settings = reinterpret_cast<void* (*)()>(dlsym(gtk, "gtk_settings_get_default"));
        auto adwInit = adw ? reinterpret_cast<void (*)()>(dlsym(adw, "adw_init")) : nullptr;
        if (!settings || !adwInit) return 2;
        g_setenv("GTK_THEME", "Adwaita-empty", TRUE);
        init();
        settings();
        g_unsetenv("GTK_THEME");
        init = adwInit;
    }
    auto windowNew = reinterpret_cast<void* (*)()>(dlsym(gtk, "gtk_window_new"));
    auto present = reinterpret_cast<void (*)(void*)>(dlsym(gtk, "gtk_window_present"));
    auto mapped = reinterpret_cast<int (*)(void*)>(dlsym(gtk, "gtk_widget_get_mapped"));
    auto frameClock = reinterpret_cast<void* (*)(void*)>(dlsym(gtk, "gtk_widget_get_frame_clock"));
    auto defaultSize =
        reinterpret_cast<void (*)(void*, int, int)>(dlsym(gtk, "gtk_window_set_default_size"));
    if (!init || !windowNew || !present || !mapped || !frameClock || !defaultSize) return 2;
    init();
    void* window = windowNew();
    // The main window's default size, so that both programs paint the same area.
    defaultSize(window, 1180, 780);
    present(window);
    while (!mapped(window)) g_main_context_iteration(nullptr, TRUE);
    g_signal_connect(frameClock(window), "after-paint", G_CALLBACK(&plainWindowAfterPaint),
                     nullptr);
    while (!plainWindowPainted) g_main_context_iteration(nullptr, TRUE);
    const char* marker = g_getenv(kMarkerVariable);
    if (marker != nullptr) g_file_set_contents(marker, "1", 1, nullptr);
    while (true) g_main_context_iteration(nullptr, TRUE);
}

// ---------------------------------------------------------------------------- profiles

enum class Profile { Empty, Heavy, HeavySiteList };

const char* profileName(Profile profile) {
    switch (profile) {
        case Profile::Empty:
            return "empty profile";
        case Profile::Heavy:
            return "1,000 conversations and 200 sites";
        case Profile::HeavySiteList:
            return "the same, site list shown";
    }
    return "";
}

// Returns the size of the conversation file (0 for the empty profile).
std::uintmax_t prepareProfile(const Scratch& dir, Profile profile) {
    auto settings = qv::bench::openProfileSettings(dir);
    settings->setHasCompletedOnboarding(true);
    if (profile == Profile::Empty) return 0;
    std::vector<qv::SiteWorkspace> sites;
    for (int i = 0; i < 200; ++i) {
        qv::SiteWorkspace site;
        site.name = "Site " + std::to_string(i + 1);
        site.gitOwner = "octo";
        site.gitRepo = "site-" + std::to_string(i + 1);
        sites.push_back(site);
    }
    settings->setWorkspaces(sites);
    settings->setActiveWorkspaceID(sites.front().id);
    const fs::path file = dir / "data" / "Quorvane" / "conversations.json";
    qv::ConversationStore conversations(file);
    // About 43 KB each: twenty messages of some 2,100 characters.
    const std::string paragraph =
        "Make the hero image smaller on phones and keep the call to action above the fold. ";
    std::string text;
    while (text.size() < 2100) text += paragraph;
    for (int i = 0; i < 1000; ++i) {
        std::vector<qv::ChatMessage> messages;
        for (int m = 0; m < 20; ++m) {
            qv::ChatMessage message;
            message.role = m % 2 == 0 ? qv::ChatRole::User : qv::ChatRole::Assistant;
            message.text = std::to_string(i) + ": " + text;
            messages.push_back(std::move(message));
        }
        conversations.save(std::nullopt, std::move(messages),
                           sites[static_cast<size_t>(i) % sites.size()].id, std::nullopt);
    }
    conversations.flush();
    if (profile == Profile::HeavySiteList)
        qv::bench::writeProfilePreferences(dir, {{"shell.destination", "Sites"}});
    std::error_code ec;
    return fs::file_size(file, ec);
}

std::map<std::string, std::string> profileEnvironment(const Scratch& dir) {
    return qv::bench::launchEnvironment(dir.path, dir / "settings");
}

// ---------------------------------------------------------------------------- memory

pid_t parentOf(pid_t pid) {
    gchar* text = nullptr;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return 0;
    // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
    pid_t parent = 0;
    if (const char* close = std::strrchr(text, ')')) {
        std::sscanf(close + 1, " %*c %d", &parent);
    }
    g_free(text);
    return parent;
}

// The summed PSS of every process below `root` (WebKit's web and network processes).
std::uint64_t descendantsPss(pid_t root) {
    std::vector<pid_t> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
            all.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    std::uint64_t total = 0;
    for (pid_t pid : all) {
        for (pid_t up = parentOf(pid), hops = 0; up > 1 && hops < 8; up = parentOf(up), ++hops) {
            if (up == root) {
                total += pssOf(pid);
                break;
            }
        }
    }
    return total;
}

// How many WebKit and JavaScriptCore libraries are mapped into a process; -1 when it is gone.
int webKitLibrariesMapped(pid_t pid) {
    return qv::bench::webKitLibrariesMapped("/proc/" + std::to_string(pid) + "/maps");
}

// ---------------------------------------------------------------------------- start-up and idle

struct LaunchFigures {
    std::vector<double> bareFrame, appFrame, plainFrame, adwaitaFrame;
    std::vector<double> barePss, appPss, webPss, plainPss;
    // Round by round: the bare libadwaita window's first frame over the bare gtkmm window's, and
    // the program's over the bare libadwaita window's.
    std::vector<double> adwaitaRatios, overAdwaita;
    std::vector<double> bareRss, appRss;
    // The most WebKit libraries mapped in any launch, after its idle time.
    int webKitMapped = 0;
    std::uintmax_t conversationFile = 0;
};
std::map<Profile, LaunchFigures> launchFigures;

constexpr auto kIdle = std::chrono::seconds(10);
constexpr int kMemoryRounds = 5;

enum class Anchor { BareGtkmmWindow, PlainGtkWindow, BareAdwaitaWindow };

struct AnchorRun {
    // Negative when it painted no first frame.
    double seconds = -1;
    std::uint64_t pss = 0;
    std::uint64_t rss = 0;
};

// Starts an anchor window, waits for its first painted frame and, with `memory`, the idle time
// for its PSS, and ends it: it runs alone, as the program does, so that no shared page is split.
AnchorRun runAnchor(Anchor anchor, const fs::path& marker, bool memory) {
    fs::remove(marker);
    const std::map<std::string, std::string> environment{{kMarkerVariable, marker.string()},
                                                         {"GSK_RENDERER", "cairo"}};
    const auto start = Clock::now();
    const pid_t pid =
        anchor == Anchor::BareGtkmmWindow
            ? spawn((selfDir() / kBareWindowProgram).string(), nullptr, environment)
            : spawn((selfDir() / "bench_AppStartup").string(),
                    anchor == Anchor::PlainGtkWindow ? kPlainWindowFlag : kAdwaitaWindowFlag,
                    environment);
    AnchorRun run;
    if (pid <= 0) return run;
    run.seconds = waitForFile(pid, marker, start);
    if (run.seconds >= 0 && memory) {
        std::this_thread::sleep_for(kIdle);
        run.pss = pssOf(pid);
        run.rss = rssOf(pid);
    }
    stop(pid);
    return run;
}

// One bare window, then one launch of the program, per iteration: a change of machine load falls
// on both alike. The iteration time is the program's; medians are printed at the end.
void BM_FirstFrameAndIdleMemory(benchmark::State& state) {
    const Profile profile = static_cast<Profile>(state.range(0));
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program) || !fs::exists(selfDir() / kBareWindowProgram)) {
        state.SkipWithError(
            "needs a display, and the quorvane and bare-gtkmm-window programs "
            "beside this one");
        return;
    }
    Scratch dir;
    LaunchFigures& figures = launchFigures[profile];
    figures.conversationFile = prepareProfile(dir, profile);
    const fs::path appMarker = dir / "first-frame";
    const fs::path bareMarker = dir / "painted";
    auto environment = profileEnvironment(dir);
    environment[kFirstFrameVariable] = appMarker.string();
    // The anchors' memory is the yardstick once; the bare window's start-up is timed beside every
    // launch, the plain GTK window's only with the empty profile.
    const bool emptyProfile = profile == Profile::Empty;
    int round = 0;
    for (auto _ : state) {
        const bool memory = round++ < kMemoryRounds;
        if (emptyProfile && memory) {
            const AnchorRun plain = runAnchor(Anchor::PlainGtkWindow, bareMarker, true);
            if (plain.seconds >= 0) {
                figures.plainFrame.push_back(plain.seconds);
                figures.plainPss.push_back(static_cast<double>(plain.pss));
            }
        }
        const AnchorRun adwaita =
            emptyProfile ? runAnchor(Anchor::BareAdwaitaWindow, bareMarker, false) : AnchorRun{};
        const AnchorRun bare =
            runAnchor(Anchor::BareGtkmmWindow, bareMarker, emptyProfile && memory);
        const double bareSeconds = bare.seconds;
        if (adwaita.seconds >= 0 && bareSeconds > 0) {
            figures.adwaitaFrame.push_back(adwaita.seconds);
            figures.adwaitaRatios.push_back(adwaita.seconds / bareSeconds);
        }
        if (bareSeconds >= 0 && emptyProfile && memory) {
            figures.barePss.push_back(static_cast<double>(bare.pss));
            figures.bareRss.push_back(static_cast<double>(bare.rss));
        }

        fs::remove(appMarker);
        const auto start = Clock::now();
        pid_t app = spawn(program.string(), nullptr, environment);
        double appSeconds = app > 0 ? waitForFile(app, appMarker, start) : -1;
        if (app > 0 && appSeconds >= 0 && memory) {
            std::this_thread::sleep_for(kIdle);
            figures.appPss.push_back(static_cast<double>(pssOf(app)));
            figures.appRss.push_back(static_cast<double>(rssOf(app)));
            figures.webPss.push_back(static_cast<double>(descendantsPss(app)));
            figures.webKitMapped = std::max(figures.webKitMapped, webKitLibrariesMapped(app));
        }
        if (app > 0) stop(app);
        if (bareSeconds < 0 || appSeconds < 0) {
            state.SkipWithError("a program painted no first frame");
            return;
        }
        figures.bareFrame.push_back(bareSeconds);
        figures.appFrame.push_back(appSeconds);
        if (adwaita.seconds > 0) figures.overAdwaita.push_back(appSeconds / adwaita.seconds);
        state.SetIterationTime(appSeconds);
    }
}
BENCHMARK(BM_FirstFrameAndIdleMemory)
    ->Arg(static_cast<int>(Profile::Empty))
    ->Arg(static_cast<int>(Profile::Heavy))
    ->Arg(static_cast<int>(Profile::HeavySiteList))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// ---------------------------------------------------------------------------- bridge

// The bridge opens with the launch work, which runs when the main window first shows: its port
// file comes after the process has started, GTK is up and a window is mapped, which is the bare
// window's own start-up. On a loaded machine that floor alone grows past any fixed bound, so
// each launch is set against a bare window started just before it, like the first frame.
constexpr double kBridgeAgainstBareWindow = 1.5;

struct BridgeFigures {
    std::vector<double> bareFrame, portFile;
};
BridgeFigures bridgeFigures;

// Seconds from the bare window's launch to its first painted frame; negative when it painted
// none.
double timeBareWindow(const fs::path& marker) {
    return runAnchor(Anchor::BareGtkmmWindow, marker, false).seconds;
}

void BM_AppLaunchToBridgePortFile(benchmark::State& state) {
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        state.SkipWithError("needs a display and the quorvane program beside this one");
        return;
    }
    Scratch dir;
    {
        auto settings = qv::bench::openProfileSettings(dir);
        settings->setLocalBridgeEnabled(true);
        settings->setLocalBridgePort(0);
    }
    const fs::path portFile = dir / "data" / "Quorvane" / "bridge.port";
    for (auto _ : state) {
        const double bareSeconds = timeBareWindow(dir / "painted");
        fs::remove(portFile);
        const auto start = Clock::now();
        pid_t pid = spawn(program.string(), nullptr, profileEnvironment(dir));
        const double seconds = pid > 0 ? waitForFile(pid, portFile, start) : -1;
        if (pid > 0) stop(pid);
        if (bareSeconds < 0) {
            state.SkipWithError("the bare window painted no first frame");
            return;
        }
        if (seconds < 0) {
            state.SkipWithError("the program did not open its bridge");
            return;
        }
        bridgeFigures.bareFrame.push_back(bareSeconds);
        bridgeFigures.portFile.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_AppLaunchToBridgePortFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---------------------------------------------------------------------------- streaming

std::int64_t monotonicMicros() { return g_get_monotonic_time(); }

// The model: an OpenAI-style stream of 2,000 chunks of 20 characters (40 KB), one every 2 ms.
struct StreamingModel {
    std::atomic<std::int64_t> firstChunk{0};
    std::atomic<std::int64_t> lastChunk{0};
    LoopbackServer server{[this](int socket, const std::string& line) { answer(socket, line); }};

    void answer(int socket, const std::string& line) {
        if (line.find("/chat/completions") == std::string::npos) {
            LoopbackServer::send(socket,
                                 "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 "Connection: close\r\n\r\n");
            return;
        }
        LoopbackServer::send(socket,
                             "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                             "Connection: close\r\n\r\n");
        firstChunk = monotonicMicros();
        for (int i = 0; i < 2000; ++i) {
            // Twenty characters; every 500 a paragraph ends with a blank line, as answers do.
            const std::string text =
                i % 25 == 24 ? "Lorem ipsum dolors\\n\\n" : "Lorem ipsum dolor s ";
            LoopbackServer::send(socket, R"(data: {"choices":[{"index":0,"delta":{"content":")" +
                                             text + "\"}}]}\n\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        lastChunk = monotonicMicros();
        LoopbackServer::send(socket,
                             "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":"
                             "\"stop\"}]}\n\ndata: {\"choices\":[],\"usage\":{\"prompt_tokens\":10,"
                             "\"completion_tokens\":10000}}\n\ndata: [DONE]\n\n");
    }
};

struct Page {
    LoopbackServer server{[](int socket, const std::string& line) {
        if (line.rfind("GET / ", 0) == 0) {
            const std::string body =
                "<!doctype html><html><head><title>Bench</title></head><body><h1>Bench</h1>"
                "<p>A page for the preview.</p></body></html>";
            LoopbackServer::send(socket,
                                 "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                 "Content-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                     body);
        } else {
            LoopbackServer::send(socket,
                                 "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 "Connection: close\r\n\r\n");
        }
    }};
};

struct StreamFigures {
    std::vector<double> longest, p99;
    std::vector<double> turns;
    // The fewest WebKit libraries mapped in a launch that shows the preview.
    std::optional<int> webKitMapped;
};
StreamFigures streamFigures;

void BM_StreamIntoLongConversation(benchmark::State& state) {
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        state.SkipWithError("needs a display and the quorvane program beside this one");
        return;
    }
    Scratch dir;
    if (!storeSecret("apikey.custom", "bench-key") || !storeSecret("github.token", "bench-token")) {
        state.SkipWithError("needs a secret service (scripts/run-bench gives it one)");
        return;
    }
    Page page;
    StreamingModel model;
    std::string conversationID;
    {
        auto settings = qv::bench::openProfileSettings(dir);
        settings->setHasCompletedOnboarding(true);
        qv::SiteWorkspace site;
        site.name = "Bench";
        site.gitOwner = "octo";
        site.gitRepo = "bench";
        site.deploymentConfig["liveURL"] = page.server.url() + "/";
        settings->setWorkspaces({site});
        settings->setActiveWorkspaceID(site.id);
        settings->setProviderID("custom");
        settings->setCustomBaseURL(model.server.url() + "/v1");
        settings->setCustomModel("fake");
        settings->setLocalBridgeEnabled(true);
        settings->setLocalBridgePort(0);
        // The figure is the transcript's: no completion sound (a machine without a sound device
        // spends its first play probing for one).
        settings->setNotificationSoundsEnabled(false);
        qv::ConversationStore conversations(dir / "data" / "Quorvane" / "conversations.json");
        std::vector<qv::ChatMessage> messages;
        for (int m = 0; m < 200; ++m) {
            qv::ChatMessage message;
            message.role = m % 2 == 0 ? qv::ChatRole::User : qv::ChatRole::Assistant;
            message.text = "Message " + std::to_string(m) +
                           ": the header needs a clearer title, and the footer links should "
                           "open the contact page in the same tab.";
            messages.push_back(std::move(message));
        }
        auto saved = conversations.save(std::nullopt, std::move(messages), site.id, std::nullopt);
        conversations.flush();
        conversationID = saved->id.str();
    }
    qv::bench::writeProfilePreferences(dir, {{"shell.destination", "Agent"},
                                             {"agent.currentConversationID", conversationID},
                                             {"workspace.previewVisible", "true"}});
    const fs::path marker = dir / "first-frame";
    const fs::path stats = dir / "loop-stats";
    const fs::path dataDir = dir / "data" / "Quorvane";
    auto environment = profileEnvironment(dir);
    environment[kFirstFrameVariable] = marker.string();
    environment["QV_BENCH_LOOP_STATS"] = stats.string();
    for (auto _ : state) {
        fs::remove(marker);
        fs::remove(stats);
        fs::remove(dataDir / "bridge.port");
        auto start = Clock::now();
        pid_t app = spawn(program.string(), nullptr, environment);
        std::string problem;
        if (app <= 0 || waitForFile(app, marker, start) < 0) {
            problem = "no first frame";
        } else if (waitForFile(app, dataDir / "bridge.port", start) < 0) {
            problem = "no bridge port file";
        } else {
            // The preview loads its page meanwhile.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const int mapped = webKitLibrariesMapped(app);
            streamFigures.webKitMapped =
                std::min(streamFigures.webKitMapped.value_or(mapped), mapped);
            problem = runThroughBridge(dataDir, "Bench");
            // The last chunks' layout settles.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (app > 0 && !stop(app) && problem.empty()) problem = "no clean exit on SIGTERM";
        gchar* text = nullptr;
        if (problem.empty() && !g_file_get_contents(stats.c_str(), &text, nullptr, nullptr)) {
            problem = "no loop statistics";
        }
        if (!problem.empty()) {
            state.SkipWithError(("the streamed run failed: " + problem).c_str());
            return;
        }
        std::vector<double> within;
        std::istringstream lines(text);
        g_free(text);
        std::int64_t at = 0;
        std::int64_t micros = 0;
        const std::int64_t from = model.firstChunk.load();
        const std::int64_t until = model.lastChunk.load() + 300'000;
        while (lines >> at >> micros) {
            if (at >= from && at <= until) within.push_back(static_cast<double>(micros) / 1000.0);
        }
        std::sort(within.begin(), within.end());
        if (within.empty()) {
            state.SkipWithError("no main-loop turn during the stream");
            return;
        }
        const double longest = within.back();
        const double p99 = within[std::min(within.size() - 1, within.size() * 99 / 100)];
        streamFigures.longest.push_back(longest);
        streamFigures.p99.push_back(p99);
        streamFigures.turns.push_back(static_cast<double>(within.size()));
        state.SetIterationTime(static_cast<double>(model.lastChunk - model.firstChunk) / 1e6);
    }
}
BENCHMARK(BM_StreamIntoLongConversation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

constexpr double kMiB = 1024.0 * 1024.0;

std::vector<double> roundRatios(const LaunchFigures& figures) {
    std::vector<double> ratios;
    for (size_t i = 0; i < figures.appFrame.size() && i < figures.bareFrame.size(); ++i) {
        if (figures.bareFrame[i] > 0) ratios.push_back(figures.appFrame[i] / figures.bareFrame[i]);
    }
    return ratios;
}

std::string listed(const std::vector<double>& values) {
    std::string out;
    char buffer[32];
    for (double value : values) {
        std::snprintf(buffer, sizeof buffer, "%s%.2f", out.empty() ? "" : " ", value);
        out += buffer;
    }
    return out;
}

int judge() {
    qv::bench::Targets targets;
    const LaunchFigures& empty = launchFigures[Profile::Empty];
    const double barePss = median(empty.barePss);
    for (auto& [profile, figures] : launchFigures) {
        const std::string name = profileName(profile);
        if (figures.appFrame.empty()) {
            targets.unmeasured(name + " first frame against the bare window's", "no launch",
                               "times", profile == Profile::Empty ? 2.0 : 3.0);
            continue;
        }
        std::printf(
            "%s: first frame %.0f ms, the bare window's %.0f ms (rounds' ratios %s); PSS %.1f "
            "MiB, web processes %.1f MiB\n",
            name.c_str(), median(figures.appFrame) * 1000, median(figures.bareFrame) * 1000,
            listed(roundRatios(figures)).c_str(), median(figures.appPss) / kMiB,
            median(figures.webPss) / kMiB);
        targets.check(name + ", WebKit libraries mapped with no web view shown",
                      figures.webKitMapped, "libraries", 0);
        // Each round's launch is set against the bare window started just before it, so that a
        // change of load on a shared machine falls on both.
        const double ratio = median(roundRatios(figures));
        if (profile == Profile::Empty) {
            targets.check(name + " first frame against the bare window's", ratio, "times", 1.15);
        } else if (profile == Profile::HeavySiteList) {
            targets.check(name + " first frame against the bare window's", ratio, "times", 3.0);
        }
        if (profile == Profile::Empty && barePss > 0) {
            std::printf(
                "bare gtkmm window PSS %.1f MiB; RSS %.1f MiB against its %.1f MiB (%.2f times)\n",
                barePss / kMiB, median(figures.appRss) / kMiB, median(figures.bareRss) / kMiB,
                median(figures.bareRss) > 0 ? median(figures.appRss) / median(figures.bareRss)
                                            : 0.0);
            if (!figures.plainFrame.empty()) {
                const double plainPss = median(figures.plainPss);
                std::printf(
                    "for information, a plain GTK window: first frame %.0f ms, PSS %.1f MiB (the "
                    "program's first frame %.2f times it, PSS %.2f times)\n",
                    median(figures.plainFrame) * 1000, plainPss / kMiB,
                    median(figures.appFrame) / median(figures.plainFrame),
                    plainPss > 0 ? median(figures.appPss) / plainPss : 0.0);
            }
            if (!figures.adwaitaFrame.empty()) {
                std::printf(
                    "for information, a bare libadwaita window: first frame %.0f ms, %.2f times "
                    "the bare gtkmm window's (rounds' ratios %s); the program's first frame %.2f "
                    "times it\n",
                    median(figures.adwaitaFrame) * 1000, median(figures.adwaitaRatios),
                    listed(figures.adwaitaRatios).c_str(), median(figures.overAdwaita));
            }
            targets.check("empty profile PSS against the bare window's",
                          median(figures.appPss) / barePss, "times", 1.25);
        }
        if (profile == Profile::Heavy && !empty.appFrame.empty()) {
            targets.check("heavy profile first frame against the empty profile's",
                          ratio / median(roundRatios(empty)), "times", 1.15);
        }
        if (profile == Profile::Heavy && !empty.appPss.empty()) {
            const double file = static_cast<double>(figures.conversationFile) / kMiB;
            std::printf("conversation file of the heavy profile: %.1f MiB\n", file);
            targets.check("heavy profile PSS over the empty profile's",
                          (median(figures.appPss) - median(empty.appPss)) / kMiB, "MiB",
                          2.5 * file);
        }
        if (profile == Profile::HeavySiteList && !launchFigures[Profile::Heavy].appPss.empty()) {
            targets.check(
                "200 sites list PSS over the same profile without it",
                (median(figures.appPss) - median(launchFigures[Profile::Heavy].appPss)) / kMiB,
                "MiB", 25);
        }
    }
    if (!streamFigures.longest.empty()) {
        std::printf(
            "streaming 40 KB in 2,000 chunks into 200 messages, preview shown: %.0f "
            "turns\n",
            median(streamFigures.turns));
        targets.check("streaming into 200 messages, longest turn", median(streamFigures.longest),
                      "ms", 50);
        targets.check("streaming into 200 messages, p99 turn", median(streamFigures.p99), "ms", 16);
        targets.check("WebKit libraries mapped once the preview shows",
                      streamFigures.webKitMapped
                          ? std::optional<double>(*streamFigures.webKitMapped)
                          : std::nullopt,
                      "libraries", 2, qv::bench::Limit::AtLeast);
    } else {
        targets.unmeasured("streaming into 200 messages, longest turn", "no run", "ms", 50);
        targets.unmeasured("streaming into 200 messages, p99 turn", "no run", "ms", 16);
    }
    if (!bridgeFigures.portFile.empty()) {
        std::vector<double> ratios;
        for (size_t i = 0; i < bridgeFigures.portFile.size(); ++i) {
            ratios.push_back(bridgeFigures.portFile[i] / bridgeFigures.bareFrame[i]);
        }
        std::printf(
            "launch to the bridge port file %.0f ms, the bare window's first frame %.0f ms "
            "(rounds' ratios %s)\n",
            median(bridgeFigures.portFile) * 1000, median(bridgeFigures.bareFrame) * 1000,
            listed(ratios).c_str());
        targets.check("launch to the bridge port file against the bare window's first frame",
                      median(ratios), "times", kBridgeAgainstBareWindow);
    } else {
        targets.unmeasured("launch to the bridge port file against the bare window's first frame",
                           "no launch", "times", kBridgeAgainstBareWindow);
    }
    return targets.verdict();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kPlainWindowFlag) return plainWindow(false);
    if (argc > 1 && std::string(argv[1]) == kAdwaitaWindowFlag) return plainWindow(true);
    qv::bench::RecordingReporter runs;
    qv::bench::runAll(argc, argv, runs);
    return judge();
}
