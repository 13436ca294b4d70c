#include "App/LoopStats.h"

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv::loop_stats {
namespace {

struct Turn {
    std::int64_t start;
    std::int64_t duration;
};

GPollFunc originalPoll = nullptr;
std::int64_t pollReturned = 0;
bool installed = false;
std::vector<Turn> turns;

// The time from one poll's return to the next poll's call is what the loop spent dispatching.
gint timedPoll(GPollFD* fds, guint count, gint timeout) {
    const std::int64_t entered = g_get_monotonic_time();
    if (pollReturned != 0) turns.push_back({pollReturned, entered - pollReturned});
    const gint result = originalPoll(fds, count, timeout);
    pollReturned = g_get_monotonic_time();
    return result;
}

}  // namespace

void installFromEnvironment() {
    const char* path = g_getenv("QV_BENCH_LOOP_STATS");
    if (path == nullptr || *path == '\0' || installed) return;
    installed = true;
    turns.reserve(1 << 16);
    GMainContext* context = g_main_context_default();
    originalPoll = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, &timedPoll);
}

void writeReport() {
    const char* path = g_getenv("QV_BENCH_LOOP_STATS");
    if (!installed || path == nullptr || *path == '\0') return;
    std::string text;
    text.reserve(turns.size() * 24);
    for (const Turn& turn : turns) {
        text += std::to_string(turn.start);
        text += ' ';
        text += std::to_string(turn.duration);
        text += '\n';
    }
    g_file_set_contents(path, text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace qv::loop_stats
