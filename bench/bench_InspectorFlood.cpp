// A page that posts console messages in a loop: 1,000,000 of them go through the message handler
// into the record store in bursts (QV_FLOOD_BURST messages between main-loop turns, 100,000
// unless set: the web process hands over whatever the page posted meanwhile at once). Targets: the store stays within its caps
// (5,000 console lines), the process grows by at most 20 MB while it lasts, and once the flood
// has been over for a while its proportional set size is within 50 MiB of before. Then 8,000
// lines of 250 KB: every main-loop turn within 50 ms and the queue bounded by its bytes.
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BenchTargets.h"
#include "Services/Inspection/InspectorMessageHandler.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Proportional set size, as the whole-program figures count it.
double pssMiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0) return std::strtod(line.c_str() + 4, nullptr) / 1024.0;
    }
    return -1;
}

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The same, timing each main-loop turn; the longest, in milliseconds.
double drainTimed() {
    double longest = 0;
    for (;;) {
        const gint64 start = g_get_monotonic_time();
        if (!g_main_context_iteration(nullptr, FALSE)) break;
        longest = std::max(longest, static_cast<double>(g_get_monotonic_time() - start) / 1000.0);
    }
    return longest;
}

// 8,000 console lines of 250 KB, 100 handed over between main-loop turns: the queue holds them
// by bytes, not only by count. Figures: the longest turn, resident memory before, at its peak
// and 10 s after the page stops.
void longLines(qv::bench::Targets& targets) {
    constexpr int kMessages = 8'000;
    constexpr int kPerTurn = 100;
    auto store = std::make_shared<qv::WebInspectorModel>();
    qv::InspectorMessageHandler handler(store);
    const std::string line(250'000, 'l');
    const long before = residentKiB();
    const double pssBefore = pssMiB();
    long peak = before;
    double longest = 0;
    for (int i = 0; i < kMessages; i += kPerTurn) {
        for (int j = i; j < i + kPerTurn; ++j) {
            handler.didReceive(qv::InspectorMessageHandler::kName,
                               R"({"type":"console","level":"log","text":")" +
                                   std::to_string(j) + line + R"("})");
        }
        longest = std::max(longest, drainTimed());
        peak = std::max(peak, residentKiB());
    }
    longest = std::max(longest, drainTimed());
    peak = std::max(peak, residentKiB());
    const auto quiet = g_get_monotonic_time();
    while (g_get_monotonic_time() - quiet < 10 * G_USEC_PER_SEC) {
        longest = std::max(longest, drainTimed());
        g_usleep(10'000);
    }
    const double pssAfter = pssMiB();
    std::printf("long lines: %d of 250 KB, %d between turns; %zu dropped in the queue\n",
                kMessages, kPerTurn, store->droppedMessages());
    std::printf("long lines: longest turn %.1f ms; resident %.1f MiB before, %.1f MiB peak; "
                "PSS %.1f MiB before, %.1f MiB 10 s after\n",
                longest, before / 1024.0, peak / 1024.0, pssBefore, pssAfter);
    targets.check("long lines, longest main-loop turn", longest, "ms", 50);
    // The store keeps 16 MiB of console text and the queue waits with at most 32 MiB.
    targets.check("long lines, resident growth at the peak",
                  static_cast<double>(peak - before) / 1024.0, "MiB", 100);
    targets.check("long lines, PSS 10 s after, over before", pssAfter - pssBefore, "MiB", 50);
}

}  // namespace

int main() {
    constexpr int kMessages = 1'000'000;
    const char* burst = g_getenv("QV_FLOOD_BURST");
    const int kPerTurn = burst != nullptr ? std::max(1, std::atoi(burst)) : 100'000;
    auto store = std::make_shared<qv::WebInspectorModel>();
    qv::InspectorMessageHandler handler(store);
    const long before = residentKiB();
    const double pssBefore = pssMiB();
    long peak = before;
    const auto start = g_get_monotonic_time();
    for (int i = 0; i < kMessages; i += kPerTurn) {
        // The page posts faster than one message per main-loop turn.
        for (int j = i; j < i + kPerTurn; ++j) {
            const std::string body =
                R"({"type":"console","level":")" + std::string(j % 7 == 0 ? "error" : "log") +
                R"(","text":"tick )" + std::to_string(j) + R"( of a page that posts in a loop"})";
            handler.didReceive(qv::InspectorMessageHandler::kName, body);
        }
        drain();
        if (i % 50'000 == 0) peak = std::max(peak, residentKiB());
    }
    drain();
    peak = std::max(peak, residentKiB());
    const double seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    // The page is quiet again: whatever the program does once a burst is over, it has done it
    // after three seconds.
    const auto quiet = g_get_monotonic_time();
    while (g_get_monotonic_time() - quiet < 3 * G_USEC_PER_SEC) {
        drain();
        g_usleep(10'000);
    }
    const double pssAfter = pssMiB();
    const double growthMB = static_cast<double>(peak - before) / 1024.0;
    const bool capsHeld = store->consoleLogs().size() == qv::WebInspectorModel::kMaxConsoleLogs;
    std::printf("messages: %d in %.2f s, %d between main-loop turns\n", kMessages, seconds,
                kPerTurn);
    std::printf("PSS: %.1f MiB before, %.1f MiB after\n", pssBefore, pssAfter);
    std::printf("console lines kept: %zu (cap %zu)\n", store->consoleLogs().size(),
                qv::WebInspectorModel::kMaxConsoleLogs);
    std::printf("errors counted: %d of %d\n", store->errorCount(), (kMessages + 6) / 7);
    qv::bench::Targets targets;
    targets.check("console lines kept beyond the cap",
                  capsHeld ? 0.0 : static_cast<double>(store->consoleLogs().size()), "lines", 0);
    targets.check("errors left uncounted",
                  static_cast<double>(std::abs((kMessages + 6) / 7 - store->errorCount())),
                  "errors", 0);
    targets.check("resident growth during the flood, peak", growthMB, "MB", 20);
    targets.check("PSS once the flood is over, over before", pssAfter - pssBefore, "MiB", 50);
    longLines(targets);
    return targets.verdict();
}
