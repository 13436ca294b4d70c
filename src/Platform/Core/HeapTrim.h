#pragma once

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

namespace qv {

// Gives the free pages of the C heap back to the system. The allocator keeps memory freed in
// the middle of its arenas for reuse, so after a burst of short-lived allocations (a page
// flooding its console) the process would stay as large as at the burst's peak. Costs a walk of
// the heap: call it once a burst is over, not per allocation.
inline void releaseFreeHeap() { malloc_trim(0); }

// Runs an action on the main loop once asking has rested for `quiet`, or `longest` after the
// first ask of a burst that never rests: asks from any thread lead to one run per burst.
class QuietRelease {
public:
    QuietRelease(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                 std::function<void()> release);
    ~QuietRelease();
    QuietRelease(const QuietRelease&) = delete;
    QuietRelease& operator=(const QuietRelease&) = delete;

    void ask();

private:
    static int onTimer(void* self);

    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds longest_;
    std::function<void()> release_;
    std::mutex mutex_;
    std::int64_t firstAsk_ = 0;
    std::int64_t lastAsk_ = 0;
    unsigned timer_ = 0;
};

// releaseFreeHeap once large texts stop coming, and now and then while they keep coming. A
// conversation saved at every turn of a run made a large text each time; a trim after each one
// took back the pages that the window's next frame painted into again, and the faults cost more
// than the paint.
void releaseFreeHeapWhenQuiet();

// Call first thing in main. Start-up runs threads beside the main thread (the font list, the
// settings file, the bus) that allocate while it parses the stylesheets; sharing one heap's lock
// with them cost the first frame a tenth of its time. Until limitHeapRetention each thread gets a
// heap of its own: malloc fixes its limit on heaps the first time more than M_ARENA_TEST exist, and
// a limit fixed then would outlast the one set later.
inline void deferHeapLimit() { mallopt(M_ARENA_TEST, std::numeric_limits<int>::max()); }

// Call once the first frame is painted. Every turn of a long conversation makes texts as long as
// the conversation (the model request, the file's content) on worker threads; the allocator gave
// each thread a heap of its own that kept its largest size. Threads that start from here on share
// the heaps start-up made, so the process keeps what it holds. The size malloc maps apart is left
// high (prepareStartupHeap): fixed at 128 KiB, each frame's paint surface (as large as the area it
// redraws) was mapped afresh and its pages faulted in again, which cost a frame during a streamed
// answer more than its drawing.
inline void limitHeapRetention() { mallopt(M_ARENA_MAX, 1); }

// Call first thing in main. Start-up allocates tens of megabytes before the first frame (the
// stylesheet's tree, the widgets, the frame's paint surface), and each fresh page is a fault of its
// own: in a virtual machine the faults were the largest single cost of painting the first frame, a
// bare window's too. The heap is grown by `bytes` at once and mapped in one call, and large blocks
// come from the heap from the start (the ceiling malloc's own rule would rise to as such blocks are
// freed), so that the first frame's paint surface lands on pages already mapped. What start-up
// leaves unused goes back with the trim after the first frame, and later bursts with the trims that
// follow them (releaseFreeHeap).
void prepareStartupHeap(std::size_t bytes);

// Gives back the pages of the calling thread's stack below the caller. A thread keeps every page
// its deepest call ever reached: the toolkit builds a stylesheet's selector tree one frame per
// rule, so the main thread holds the 0.7 MiB that reading the theme took, though an idle window
// never goes that deep again. A later descent gets fresh zeroed pages. Call it from a shallow
// frame.
inline void releaseUnusedStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Left alone below this frame: the calls still to come from it (madvise, a signal handler).
    constexpr std::uintptr_t kMargin = 64 * 1024;
    volatile char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    const std::uintptr_t bottom = (reinterpret_cast<std::uintptr_t>(low) + page - 1) & ~(page - 1);
    if (at < bottom + kMargin + page) return;
    const std::uintptr_t top = (at - kMargin) & ~(page - 1);
    // The main thread's range reaches below what its stack ever grew into; madvise drops the
    // mapped part and reports the rest as not mapped, which changes nothing here.
    madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_DONTNEED);
}

}  // namespace qv
