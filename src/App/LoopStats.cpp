/*
 * Times the main loop by putting its own poll function in front of the default context's and
 * recording the gap between one poll's return and the next poll's call. The loop's thread gathers
 * turns in a vector without a lock; a full batch passes through a mutex-guarded queue to a thread
 * that formats and writes it. Installation has to come before the report, which restores the poll
 * function, hands over the remainder and waits for the writer to finish.
 */
#include "App/LoopStats.h"

#include <glib.h>
#include <time.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv::loop_stats {
namespace {

struct Turn {
    std::int64_t start;
    std::int64_t duration;
    std::int64_t cpu;
};

// A long run makes millions of turns: kept whole they grew the program by tens of MiB and the
// benchmarks that hold memory measured their own instrument. Full batches go to a writer thread.
constexpr std::size_t kBatch = 1 << 14;

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<Turn>> batches;
    bool finished = false;
    std::thread thread;
};

GPollFunc originalPoll = nullptr;
std::int64_t pollReturned = 0;
std::int64_t cpuAtReturn = 0;
bool withCpu = false;
bool installed = false;
std::vector<Turn> turns;
Writer* writer = nullptr;

// Whole microseconds of CPU time used by the calling thread: 2 s and 345,678,901 ns give
// 2,345,678.
std::int64_t threadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

void writeLines(std::FILE* file, const std::vector<Turn>& batch, bool cpu, std::string& text) {
    text.clear();
    for (const Turn& turn : batch) {
        text += std::to_string(turn.start);
        text += ' ';
        text += std::to_string(cpu ? turn.cpu : turn.duration);
        text += '\n';
    }
    if (file != nullptr) std::fwrite(text.data(), 1, text.size(), file);
}

void writeAll(std::string path, std::string cpuPath) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::FILE* cpuFile = cpuPath.empty() ? nullptr : std::fopen(cpuPath.c_str(), "w");
    std::string text;
    for (;;) {
        std::vector<Turn> batch;
        {
            std::unique_lock lock(writer->mutex);
            writer->wake.wait(lock, [] { return writer->finished || !writer->batches.empty(); });
            // The wait also ends on `finished`, but batches still queued are written first: only
            // an empty queue stops the loop.
            if (writer->batches.empty()) break;
            batch = std::move(writer->batches.front());
            writer->batches.pop_front();
        }
        writeLines(file, batch, false, text);
        if (cpuFile != nullptr) writeLines(cpuFile, batch, true, text);
    }
    if (file != nullptr) std::fclose(file);
    if (cpuFile != nullptr) std::fclose(cpuFile);
}

void handOver() {
    std::vector<Turn> batch;
    batch.reserve(kBatch);
    // The swap leaves `turns` empty with room for a full batch, so recording goes on without
    // reallocating.
    std::swap(batch, turns);
    {
        std::lock_guard lock(writer->mutex);
        writer->batches.push_back(std::move(batch));
    }
    writer->wake.notify_one();
}

// The time from one poll's return to the next poll's call is what the loop spent dispatching.
gint timedPoll(GPollFD* fds, guint count, gint timeout) {
    const std::int64_t entered = g_get_monotonic_time();
    // The first call has no earlier return to measure from. After a return at 1,000 µs, a call at
    // 1,600 µs records start 1,000 and duration 600.
    if (pollReturned != 0) {
        const std::int64_t cpu = withCpu ? threadCpuMicros() - cpuAtReturn : 0;
        turns.push_back({pollReturned, entered - pollReturned, cpu});
        if (turns.size() == kBatch) handOver();
    }
    const gint result = originalPoll(fds, count, timeout);
    pollReturned = g_get_monotonic_time();
    if (withCpu) cpuAtReturn = threadCpuMicros();
    return result;
}

}  // namespace

void installFromEnvironment() {
    const char* path = g_getenv("QV_BENCH_LOOP_STATS");
    if (path == nullptr || *path == '\0' || installed) return;
    installed = true;
    const char* cpuPath = g_getenv("QV_BENCH_LOOP_CPU_STATS");
    withCpu = cpuPath != nullptr && *cpuPath != '\0';
    turns.reserve(kBatch);
    writer = new Writer;
    // The thread reads `writer` as it runs, so the pointer is set before it starts; the paths are
    // copied into strings it owns.
    writer->thread = std::thread(writeAll, std::string(path), std::string(withCpu ? cpuPath : ""));
    GMainContext* context = g_main_context_default();
    originalPoll = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, &timedPoll);
}

void writeReport() {
    if (!installed || writer == nullptr) return;
    // With the original poll back, no turn is added during the last hand-over; the thread is
    // joined before the writer it uses is deleted.
    g_main_context_set_poll_func(g_main_context_default(), originalPoll);
    handOver();
    {
        std::lock_guard lock(writer->mutex);
        writer->finished = true;
    }
    writer->wake.notify_one();
    writer->thread.join();
    delete writer;
    writer = nullptr;
}

}  // namespace qv::loop_stats
