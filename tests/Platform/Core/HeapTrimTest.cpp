#include "Platform/Core/HeapTrim.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

// Resident kilobytes of the mapping that holds `address`, from the process's smaps.
long residentKilobytesAround(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
        } else if (inside && line.starts_with("Rss:")) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

// Writes 16 KiB of stack per level, so that `levels` levels leave that much resident; the sum
// shows that every frame kept what it wrote.
[[gnu::noinline]] long descend(int levels) {
    volatile char frame[16 * 1024];
    for (std::size_t i = 0; i < sizeof frame; i += 256) frame[i] = static_cast<char>(levels % 100);
    const long below = levels > 0 ? descend(levels - 1) : 0;
    long sum = below;
    for (std::size_t i = 0; i < sizeof frame; i += 256) sum += frame[i];
    return sum;
}

long expectedSum(int levels) {
    long sum = 0;
    for (int level = 0; level <= levels; ++level) sum += (level % 100) * (16 * 1024 / 256);
    return sum;
}

// On the main thread (whose stack bounds come from the process's maps) and on a started one,
// a deep call leaves its pages resident until they are given back, and the thread goes as deep
// again afterwards with its values intact.
TEST(HeapTrimTest, UnusedStackIsGivenBackAndTheThreadStillDescends) {
    constexpr int kLevels = 64;
    auto run = [] {
        volatile char mark = 0;
        ASSERT_EQ(descend(kLevels), expectedSum(kLevels));
        const long before = residentKilobytesAround(const_cast<const char*>(&mark));
        EXPECT_GE(before, kLevels * 16);
        releaseUnusedStack();
        const long after = residentKilobytesAround(const_cast<const char*>(&mark));
        EXPECT_LT(after, before - kLevels * 8) << "before " << before << " KiB";
        EXPECT_EQ(descend(kLevels), expectedSum(kLevels));
    };
    {
        SCOPED_TRACE("main thread");
        run();
    }
    {
        SCOPED_TRACE("started thread");
        std::thread started(run);
        started.join();
    }
}

using test::spinFor;
using test::waitFor;

// Asks from several threads at once lead to one release, on the main loop and not before it
// turns; an ask after that release arms the next one.
TEST(HeapTrimTest, AQuietReleaseRunsOncePerBurstOnTheMainLoop) {
    using namespace std::chrono_literals;
    std::atomic<int> released{0};
    std::atomic<bool> onMainThread{true};
    GThread* const mainThread = g_thread_self();
    QuietRelease release(50ms, 10s, [&] {
        if (g_thread_self() != mainThread) onMainThread = false;
        ++released;
    });
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) {
        askers.emplace_back([&] {
            for (int n = 0; n < 20; ++n) release.ask();
        });
    }
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(released, 0);
    ASSERT_TRUE(waitFor([&] { return released > 0; }, "the release after the burst"));
    spinFor(200ms);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(onMainThread);

    release.ask();
    ASSERT_TRUE(waitFor([&] { return released == 2; }, "the release after a later ask"));
}

// Asks that never rest for the quiet time still lead to a release, while they go on.
TEST(HeapTrimTest, AQuietReleaseComesWhileAsksNeverRest) {
    using namespace std::chrono_literals;
    std::atomic<int> released{0};
    QuietRelease release(10s, 100ms, [&] { ++released; });
    std::atomic<bool> asking{true};
    std::thread asker([&] {
        while (asking) {
            release.ask();
            std::this_thread::sleep_for(5ms);
        }
    });
    const bool came = waitFor([&] { return released > 0; }, "a release while asks go on");
    asking = false;
    asker.join();
    EXPECT_TRUE(came);
}

}  // namespace
}  // namespace qv
