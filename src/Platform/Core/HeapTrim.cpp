#include "Platform/Core/HeapTrim.h"

#include <glib.h>
#include <sys/mman.h>

#include <cstdlib>

#include <utility>

namespace qv {

void prepareStartupHeap(std::size_t bytes) {
    // glibc's own ceiling for its moving threshold, and twice that for trimming, as it pairs them.
    constexpr int kLargeBlock = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
    if (bytes == 0) return;
    void* block = std::malloc(bytes);
    if (block == nullptr) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    // A kernel without it (before 5.14) leaves the pages to fault in as before.
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
    // Back to the top of the heap, which stays mapped: it is below the trim threshold.
    std::free(block);
}

QuietRelease::QuietRelease(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                           std::function<void()> release)
    : quiet_(quiet), longest_(longest), release_(std::move(release)) {}

QuietRelease::~QuietRelease() {
    std::lock_guard lock(mutex_);
    if (timer_ != 0) g_source_remove(timer_);
}

void QuietRelease::ask() {
    std::lock_guard lock(mutex_);
    lastAsk_ = g_get_monotonic_time();
    if (timer_ != 0) return;
    firstAsk_ = lastAsk_;
    timer_ = g_timeout_add_full(G_PRIORITY_LOW, static_cast<guint>(quiet_.count()), &onTimer, this,
                                nullptr);
}

int QuietRelease::onTimer(void* data) {
    auto* self = static_cast<QuietRelease*>(data);
    {
        std::lock_guard lock(self->mutex_);
        const std::int64_t at = g_get_monotonic_time();
        const bool rested = at - self->lastAsk_ >= std::chrono::microseconds(self->quiet_).count();
        const bool overdue =
            at - self->firstAsk_ >= std::chrono::microseconds(self->longest_).count();
        if (!rested && !overdue) return G_SOURCE_CONTINUE;
        // An ask from here on arms a new timer.
        self->timer_ = 0;
    }
    self->release_();
    return G_SOURCE_REMOVE;
}

void releaseFreeHeapWhenQuiet() {
    static QuietRelease* const release = new QuietRelease(
        std::chrono::seconds(2), std::chrono::seconds(10), [] { releaseFreeHeap(); });
    release->ask();
}

}  // namespace qv
