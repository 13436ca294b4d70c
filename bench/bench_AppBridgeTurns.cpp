// One conversation grown by the local bridge: a client sends N `use` turns (5,000, or
// QV_BENCH_BRIDGE_TURNS) one after the other to the real program, its window on the Agent screen,
// and a loopback model answers each with a short text. A turn must cost what it costs in a short
// conversation, so the end is held against the start (turns 11 to 110 against the last 100):
// - the median turn, from the client's request to its answer, at most 2 times the start's;
// - the longest main-loop turn (QV_BENCH_LOOP_STATS) at most 2 times the start's, or 50 ms;
// - RSS at most 1.25 times the start's: what may grow is the conversation's own text.
// Needs a display and a secret service (it stores a key and a token); scripts/run-bench gives it
// both in a session of its own.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProfile.h"
#include "BenchProgram.h"
#include "BenchRuns.h"
#include "BenchTargets.h"
#include "Services/Settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::bench;

constexpr int kDefaultTurns = 5000;
constexpr int kWarmUp = 10;
constexpr int kWindow = 100;
constexpr double kMiB = 1024.0 * 1024.0;

// Every request for a chat completion is answered at once with the same short text, streamed
// as an OpenAI-compatible server does.
struct Model {
    LoopbackServer server{[](int socket, const std::string& line) {
        if (line.find("/chat/completions") == std::string::npos) {
            LoopbackServer::send(socket,
                                 "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 "Connection: close\r\n\r\n");
            return;
        }
        LoopbackServer::send(
            socket,
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n"
            R"(data: {"choices":[{"index":0,"delta":{"content":"Done: the header is sticky )"
            R"(now and the footer keeps its spacing on phones. I changed nothing else; )"
            R"(the staged change is ready for review when you are."}}]})"
            "\n\n"
            R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"
            "\n\n"
            R"(data: {"choices":[],"usage":{"prompt_tokens":10,"completion_tokens":40}})"
            "\n\ndata: [DONE]\n\n");
    }};
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Window {
    std::int64_t from = 0;
    std::int64_t until = 0;
    std::vector<double> turns;
    double longestLoopTurn = 0;
    double rss = 0;
};

// The longest main-loop turn that began inside each window.
bool readLoopStats(const fs::path& file, Window& start, Window& end) {
    gchar* text = nullptr;
    if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) return false;
    std::istringstream lines(text);
    g_free(text);
    std::int64_t at = 0;
    std::int64_t micros = 0;
    while (lines >> at >> micros) {
        for (Window* window : {&start, &end}) {
            if (at >= window->from && at <= window->until) {
                window->longestLoopTurn =
                    std::max(window->longestLoopTurn, static_cast<double>(micros) / 1000.0);
            }
        }
    }
    return true;
}

int turnCount() {
    const char* set = g_getenv("QV_BENCH_BRIDGE_TURNS");
    const int count = set ? std::atoi(set) : kDefaultTurns;
    return std::max(count, kWarmUp + 2 * kWindow);
}

}  // namespace

int main() {
    Targets targets;
    const fs::path program = selfDir() / "quorvane";
    if (!haveDisplay() || !fs::exists(program)) {
        targets.unmeasured("turn at the end against the start",
                           "needs a display and the quorvane program beside this one", "times", 2);
        return targets.verdict();
    }
    if (!storeSecret("apikey.custom", "bench-key") || !storeSecret("github.token", "bench-token")) {
        targets.unmeasured("turn at the end against the start",
                           "needs a secret service (scripts/run-bench gives it one)", "times", 2);
        return targets.verdict();
    }
    Scratch dir;
    Model model;
    {
        auto store = qv::bench::openProfileSettings(dir);
        qv::SettingsStore& settings = *store;
        settings.setHasCompletedOnboarding(true);
        qv::SiteWorkspace site;
        site.name = "Bench";
        site.gitOwner = "octo";
        site.gitRepo = "bench";
        settings.setWorkspaces({site});
        settings.setActiveWorkspaceID(site.id);
        settings.setProviderID("custom");
        settings.setCustomBaseURL(model.server.url() + "/v1");
        settings.setCustomModel("fake");
        settings.setLocalBridgeEnabled(true);
        settings.setLocalBridgePort(0);
        settings.setNotificationSoundsEnabled(false);
    }
    qv::bench::writeProfilePreferences(dir, {{"shell.destination", "Agent"}});

    const fs::path marker = dir / "first-frame";
    const fs::path stats = dir / "loop-stats";
    const fs::path dataDir = dir / "data" / "Quorvane";
    auto environment = launchEnvironment(dir.path, dir / "settings");
    environment["QV_BENCH_FIRST_FRAME"] = marker.string();
    environment["QV_BENCH_LOOP_STATS"] = stats.string();

    const int turns = turnCount();
    Window start;
    Window end;
    std::string problem;
    const auto launched = LoopClock::now();
    const pid_t app = spawn(program.string(), nullptr, environment);
    if (app <= 0 || waitForFile(app, marker, launched) < 0) {
        problem = "no first frame";
    } else if (waitForFile(app, dataDir / "bridge.port", launched) < 0) {
        problem = "no bridge port file";
    }
    std::vector<double> recent;
    StatCounts mainAtLastReport = app > 0 ? mainThreadCounts(app) : StatCounts{};
    StatCounts programAtLastReport = app > 0 ? processCounts(app) : StatCounts{};
    for (int i = 0; i < turns && problem.empty(); ++i) {
        Window* window = i >= kWarmUp && i < kWarmUp + kWindow ? &start
                         : i >= turns - kWindow                ? &end
                                                               : nullptr;
        const std::int64_t began = g_get_monotonic_time();
        if (window && window->from == 0) window->from = began;
        problem = runThroughBridge(dataDir, "Bench",
                                   "Make the header sticky and keep the footer spacing on "
                                   "phones, step " +
                                       std::to_string(i + 1));
        const std::int64_t ended = g_get_monotonic_time();
        const double took = static_cast<double>(ended - began) / 1000.0;
        if (window) {
            window->until = ended;
            window->turns.push_back(took);
            if (window->turns.size() == kWindow) window->rss = static_cast<double>(rssOf(app));
        }
        recent.push_back(took);
        if ((i + 1) % 500 == 0) {
            // For information: what a turn costs the main thread and the whole program.
            const StatCounts mainThread = mainThreadCounts(app);
            const StatCounts whole = processCounts(app);
            std::printf(
                "turn %d: median of the last 500 %.1f ms, RSS %.1f MiB; per turn: main "
                "thread CPU %.1f ms, %.0f page faults, program CPU %.1f ms\n",
                i + 1, median(recent), static_cast<double>(rssOf(app)) / kMiB,
                (mainThread.cpuMs - mainAtLastReport.cpuMs) / 500.0,
                (mainThread.minorFaults - mainAtLastReport.minorFaults) / 500.0,
                (whole.cpuMs - programAtLastReport.cpuMs) / 500.0);
            mainAtLastReport = mainThread;
            programAtLastReport = whole;
            recent.clear();
        }
    }
    if (app > 0 && !stop(app, std::chrono::seconds(60)) && problem.empty()) {
        problem = "no clean exit on SIGTERM";
    }
    if (problem.empty() && !readLoopStats(stats, start, end)) problem = "no loop statistics";

    if (!problem.empty()) {
        targets.unmeasured("turn at the end against the start", problem, "times", 2);
        return targets.verdict();
    }
    const double startTurn = median(start.turns);
    const double endTurn = median(end.turns);
    std::printf(
        "%d use turns in one conversation\n"
        "  start (turns %d-%d): median turn %.1f ms, longest main-loop turn %.1f ms, RSS %.1f MiB\n"
        "  end (turns %d-%d): median turn %.1f ms, longest main-loop turn %.1f ms, RSS %.1f MiB\n",
        turns, kWarmUp + 1, kWarmUp + kWindow, startTurn, start.longestLoopTurn, start.rss / kMiB,
        turns - kWindow + 1, turns, endTurn, end.longestLoopTurn, end.rss / kMiB);
    targets.check("median turn at the end against the start", endTurn / startTurn, "times", 2);
    // A single turn a busy machine stretches is no trend: the start's longest turn, however
    // short, is not held to a factor below 50 ms.
    targets.check("longest main-loop turn at the end", end.longestLoopTurn, "ms",
                  std::max(2 * start.longestLoopTurn, 50.0));
    targets.check("RSS at the end against the start", end.rss / start.rss, "times", 1.25);
    return targets.verdict();
}
