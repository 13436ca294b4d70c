#pragma once

// Runs the Google Benchmark cases of a program with the usual console output while keeping every
// run's figures, so the program can hold them against its targets afterwards.
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string& args = run.run_name.args;
            runs_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The run of a function ("BM_Load", or "BM_Load/2" for an argument), unless it did not run
    // or failed.
    const Run* find(const std::string& name) const {
        auto found = runs_.find(name);
        if (found == runs_.end() || found->second.error_occurred) return nullptr;
        return &found->second;
    }

    // Time per iteration in the benchmark's own unit.
    std::optional<double> time(const std::string& name) const {
        const Run* run = find(name);
        if (run == nullptr) return std::nullopt;
        return run->GetAdjustedRealTime();
    }

    // CPU time of the benchmark's thread per iteration: what the code itself cost, whatever
    // else the machine was running.
    std::optional<double> cpuTime(const std::string& name) const {
        const Run* run = find(name);
        if (run == nullptr) return std::nullopt;
        return run->GetAdjustedCPUTime();
    }

    std::optional<double> counter(const std::string& name, const std::string& counter) const {
        const Run* run = find(name);
        if (run == nullptr) return std::nullopt;
        auto found = run->counters.find(counter);
        if (found == run->counters.end()) return std::nullopt;
        return found->second.value;
    }

private:
    std::map<std::string, Run> runs_;
};

// Initializes the library from the command line and runs every case registered.
inline void runAll(int& argc, char** argv, RecordingReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace qv::bench

// Helpers of the programs that measure the main loop from outside (the process's own loop,
// without Google Benchmark's timing), shared so that each measures the same way.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qv::bench {

using LoopClock = std::chrono::steady_clock;

inline double ms(LoopClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's proportional set size, in MiB; -1 when it cannot be read.
inline double pssMiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::strtod(line.c_str() + 4, nullptr) / 1024.0;
    }
    return -1;
}

// Main-loop turns of the default main context: the time each iteration spends outside its wait
// for events. install() once, before the loop runs. QV_BENCH_TURNS=ms prints each turn longer
// than that with its place on the monotonic clock, so that a profile (perf record -k mono) can
// be read for that turn alone.
struct Turns {
    static inline double polled = 0;
    static inline GPollFunc original = nullptr;
    double longest = 0;

    static gint timedPoll(GPollFD* fds, guint count, gint timeout) {
        const auto start = LoopClock::now();
        const gint result = original(fds, count, timeout);
        polled += ms(LoopClock::now() - start);
        return result;
    }
    static void install() {
        original = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, &Turns::timedPoll);
    }
    // One iteration, waiting for events when `block`.
    void turn(bool block = true) {
        run([block] { g_main_context_iteration(nullptr, block); });
    }
    template <typename Work>
    void run(Work&& work) {
        polled = 0;
        const auto start = LoopClock::now();
        work();
        const double took = std::max(0.0, ms(LoopClock::now() - start) - polled);
        longest = std::max(longest, took);
        static const double shown =
            g_getenv("QV_BENCH_TURNS") ? std::atof(g_getenv("QV_BENCH_TURNS")) : -1;
        if (shown >= 0 && took > shown) {
            auto at = [](LoopClock::time_point t) {
                return std::chrono::duration<double>(t.time_since_epoch()).count();
            };
            std::printf("  turn %.1f ms (%.6f .. %.6f)\n", took, at(start), at(LoopClock::now()));
        }
    }
    // Turns until `done`, at most `bound`.
    template <typename Done>
    bool until(Done done, std::chrono::seconds bound = std::chrono::seconds(120)) {
        const auto deadline = LoopClock::now() + bound;
        while (!done() && LoopClock::now() < deadline) turn(false), g_usleep(200);
        return done();
    }
    // Turns for `duration` of wall time.
    void during(std::chrono::milliseconds duration) {
        const auto end = LoopClock::now() + duration;
        while (LoopClock::now() < end) {
            turn(false);
            g_usleep(1000);
        }
    }
};

}  // namespace qv::bench

// The environment a launched program is timed in, shared by the programs that start it.
#include <filesystem>

namespace qv::bench {

// A profile of its own below `dir` with its settings in `settingsDir`, no sync folder, GitHub on
// a closed loopback port, and the cairo renderer: GL would compile shaders into a fresh cache on
// every launch.
inline std::map<std::string, std::string> launchEnvironment(
    const std::filesystem::path& dir, const std::filesystem::path& settingsDir) {
    return {{"QV_SETTINGS_DIR", settingsDir.string()},
            {"XDG_DATA_HOME", (dir / "data").string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_CACHE_HOME", (dir / "cache").string()},
            {"QV_SYNC_DIR", (dir / "no-sync").string()},
            {"QV_GITHUB_API_URL", "http://127.0.0.1:9"},
            {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
            {"GSK_RENDERER", "cairo"}};
}

}  // namespace qv::bench
