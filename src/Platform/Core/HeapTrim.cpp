#include "Platform/Core/HeapTrim.h"

#include <glib.h>

#include <utility>

namespace qv {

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
