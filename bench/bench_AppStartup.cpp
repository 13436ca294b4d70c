// Start-up targets, under Xvfb with the cairo renderer (GSK_RENDERER=cairo, set here for both
// programs so that they are timed alike):
// - launch to the root view's first painted frame (the frame clock's first after-paint with
//   the root view mapped) with 20 sites and 200 saved conversations, against a bare GTK window
//   timed the same way in the same run: median at most 2.0 times the bare window's;
// - launch to the bridge's port file within 1.5 s.
// Run inside a session bus and an X server: dbus-run-session -- xvfb-run -a ./bench_AppStartup
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <glib-object.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Conversations/ConversationStore.h"
#include "Services/Settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBareWindowFlag = "--bare-window";
constexpr const char* kMarkerVariable = "QV_BENCH_MARKER";
// The program writes this file at its first painted frame.
constexpr const char* kFirstFrameVariable = "QV_BENCH_FIRST_FRAME";

std::vector<double> appFirstFrames;
std::vector<double> bareFirstFrames;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A private scratch folder for one benchmark, removed with its content.
struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qv-bench-XXXXXX").string();
        path = g_mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path operator/(const fs::path& child) const { return path / child; }
};

fs::path selfDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The comparison program: one empty GTK window, which leaves a marker file at the first frame
// painted after it is mapped, timed as the application times its first frame. GTK is loaded at
// run time because the benchmarks link only the toolkit-free core.
bool bareWindowPainted = false;

void bareWindowAfterPaint(void*, void*) { bareWindowPainted = true; }

int bareWindow() {
    void* gtk = dlopen("libgtk-4.so.1", RTLD_NOW);
    if (gtk == nullptr) return 2;
    auto init = reinterpret_cast<void (*)()>(dlsym(gtk, "gtk_init"));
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
    g_signal_connect(frameClock(window), "after-paint", G_CALLBACK(&bareWindowAfterPaint), nullptr);
    while (!bareWindowPainted) g_main_context_iteration(nullptr, TRUE);
    const char* marker = g_getenv(kMarkerVariable);
    if (marker != nullptr) g_file_set_contents(marker, "1", 1, nullptr);
    while (true) g_main_context_iteration(nullptr, TRUE);
}

pid_t spawn(const std::string& program, const char* argument,
            const std::map<std::string, std::string>& overrides) {
    gchar** env = g_get_environ();
    for (const auto& [name, value] : overrides) {
        env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    }
    std::string path = program;
    std::string arg = argument != nullptr ? argument : "";
    gchar* argv[] = {path.data(), argument != nullptr ? arg.data() : nullptr, nullptr};
    GPid pid = 0;
    bool started = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                 &pid, nullptr);
    g_strfreev(env);
    return started ? pid : -1;
}

// Seconds until `file` exists, or a negative value when the child ended or 20 s went by.
double waitForFile(pid_t pid, const fs::path& file, Clock::time_point start) {
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (fs::exists(file)) return std::chrono::duration<double>(Clock::now() - start).count();
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

bool haveDisplay() {
    return g_getenv("DISPLAY") != nullptr || g_getenv("WAYLAND_DISPLAY") != nullptr;
}

void BM_AppLaunchToBridgePortFile(benchmark::State& state) {
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        state.SkipWithError("needs a display and the quorvane program beside this one");
        return;
    }
    Scratch dir;
    fs::create_directories(dir / "settings");
    {
        auto keychain = std::make_shared<qv::Keychain>(std::make_shared<qv::MemorySecretStore>());
        qv::SettingsStore prepared(dir / "settings" / "settings.json", keychain, dir / "unused");
        prepared.setLocalBridgeEnabled(true);
        prepared.setLocalBridgePort(0);
    }
    const fs::path portFile = dir / "data" / "Quorvane" / "bridge.port";
    for (auto _ : state) {
        fs::remove(portFile);
        auto start = Clock::now();
        pid_t pid = spawn(program.string(), nullptr,
                          {{"QV_SETTINGS_DIR", (dir / "settings").string()},
                           {"XDG_DATA_HOME", (dir / "data").string()},
                           {"XDG_CONFIG_HOME", (dir / "config").string()},
                           {"XDG_CACHE_HOME", (dir / "cache").string()},
                           {"QV_SYNC_DIR", (dir / "no-sync").string()}});
        double seconds = pid > 0 ? waitForFile(pid, portFile, start) : -1;
        if (pid > 0) stop(pid);
        if (seconds < 0) {
            state.SkipWithError("the program did not open its bridge");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_AppLaunchToBridgePortFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// 20 sites and 200 saved conversations, onboarding done.
void prepareLargeProfile(const Scratch& dir) {
    fs::create_directories(dir / "settings");
    fs::create_directories(dir / "data" / "Quorvane");
    auto keychain = std::make_shared<qv::Keychain>(std::make_shared<qv::MemorySecretStore>());
    qv::SettingsStore prepared(dir / "settings" / "settings.json", keychain, dir / "unused");
    std::vector<qv::SiteWorkspace> sites;
    for (int i = 0; i < 20; ++i) {
        qv::SiteWorkspace site;
        site.name = "Site " + std::to_string(i + 1);
        site.gitOwner = "octo";
        site.gitRepo = "site-" + std::to_string(i + 1);
        sites.push_back(site);
    }
    prepared.setWorkspaces(sites);
    prepared.setHasCompletedOnboarding(true);
    qv::ConversationStore conversations(dir / "data" / "Quorvane" / "conversations.json");
    for (int i = 0; i < 200; ++i) {
        qv::ChatMessage message;
        message.role = qv::ChatRole::User;
        message.text = "Conversation " + std::to_string(i) + ": make the hero image smaller";
        conversations.save(std::nullopt, {message}, sites[static_cast<size_t>(i) % 20].id,
                           std::nullopt);
    }
    conversations.flush();
}

std::map<std::string, std::string> profileEnvironment(const Scratch& dir) {
    return {{"QV_SETTINGS_DIR", (dir / "settings").string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"QV_SYNC_DIR", (dir / "no-sync").string()},
            {"GSK_RENDERER", "cairo"}};
}

// One bare window, then one launch of the program, per iteration: a change of machine load
// falls on both alike. The iteration time is the program's; both medians are printed at the end.
void BM_AppFirstFrameAgainstBareWindow(benchmark::State& state) {
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        state.SkipWithError("needs a display and the quorvane program beside this one");
        return;
    }
    Scratch dir;
    prepareLargeProfile(dir);
    const fs::path appMarker = dir / "first-frame";
    const fs::path bareMarker = dir / "painted";
    auto environment = profileEnvironment(dir);
    environment[kFirstFrameVariable] = appMarker.string();
    for (auto _ : state) {
        fs::remove(bareMarker);
        auto start = Clock::now();
        pid_t bare = spawn((selfDir() / "bench_AppStartup").string(), kBareWindowFlag,
                           {{kMarkerVariable, bareMarker.string()}, {"GSK_RENDERER", "cairo"}});
        double bareSeconds = bare > 0 ? waitForFile(bare, bareMarker, start) : -1;
        if (bare > 0) stop(bare);

        fs::remove(appMarker);
        start = Clock::now();
        pid_t app = spawn(program.string(), nullptr, environment);
        double appSeconds = app > 0 ? waitForFile(app, appMarker, start) : -1;
        if (app > 0) stop(app);
        if (bareSeconds < 0 || appSeconds < 0) {
            state.SkipWithError("a program painted no first frame");
            return;
        }
        bareFirstFrames.push_back(bareSeconds);
        appFirstFrames.push_back(appSeconds);
        state.SetIterationTime(appSeconds);
    }
}
BENCHMARK(BM_AppFirstFrameAgainstBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kBareWindowFlag) return bareWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!appFirstFrames.empty() && !bareFirstFrames.empty()) {
        const double app = median(appFirstFrames);
        const double bare = median(bareFirstFrames);
        std::printf(
            "first painted frame: quorvane median %.0f ms, bare GTK window median %.0f ms, "
            "ratio %.2f (target at most 2.00)\n",
            app * 1000, bare * 1000, app / bare);
    }
    return 0;
}
