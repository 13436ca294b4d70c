// Start-up target: from launch to the bridge's port file within 1.5 s under Xvfb. A bare GTK
// window started the same way, in the same run, shows what the toolkit alone costs here.
// Run inside a session bus and an X server: dbus-run-session -- xvfb-run -a ./bench_AppStartup
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Platform/Core/Keychain.h"
#include "Platform/Core/SecretStore.h"
#include "Services/Settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBareWindowFlag = "--bare-window";
constexpr const char* kMarkerVariable = "QV_BENCH_MARKER";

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

// The comparison program: one empty GTK window, which leaves a marker file once it is mapped.
// GTK is loaded at run time because the benchmarks link only the toolkit-free core.
int bareWindow() {
    void* gtk = dlopen("libgtk-4.so.1", RTLD_NOW);
    if (gtk == nullptr) return 2;
    auto init = reinterpret_cast<void (*)()>(dlsym(gtk, "gtk_init"));
    auto windowNew = reinterpret_cast<void* (*)()>(dlsym(gtk, "gtk_window_new"));
    auto present = reinterpret_cast<void (*)(void*)>(dlsym(gtk, "gtk_window_present"));
    auto mapped = reinterpret_cast<int (*)(void*)>(dlsym(gtk, "gtk_widget_get_mapped"));
    if (!init || !windowNew || !present || !mapped) return 2;
    init();
    void* window = windowNew();
    present(window);
    while (!mapped(window)) g_main_context_iteration(nullptr, TRUE);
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

void BM_BareGtkWindowMapped(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Scratch dir;
    const fs::path marker = dir / "mapped";
    for (auto _ : state) {
        fs::remove(marker);
        auto start = Clock::now();
        pid_t pid = spawn((selfDir() / "bench_AppStartup").string(), kBareWindowFlag,
                          {{kMarkerVariable, marker.string()}});
        double seconds = pid > 0 ? waitForFile(pid, marker, start) : -1;
        if (pid > 0) stop(pid);
        if (seconds < 0) {
            state.SkipWithError("the bare window did not map");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareGtkWindowMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kBareWindowFlag) return bareWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
