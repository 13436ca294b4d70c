#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string>

#include "Platform/Core/Task.h"

namespace qv::test {

// How much slower than an idle developer machine this one may be, from QV_TEST_TIME_SCALE
// (default 1, never below 1). Every bound on a wait is multiplied by it; waits that succeed
// return as soon as their state arrives, so a large factor only delays the report of a failure.
inline double timeScale() {
    static const double scale = [] {
        const char* text = std::getenv("QV_TEST_TIME_SCALE");
        const double value = text ? std::strtod(text, nullptr) : 1.0;
        return value > 1.0 ? value : 1.0;
    }();
    return scale;
}

// The least time a wait gives its state before calling it missing: a loaded machine (other
// builds, a whole test group in parallel) can hold back a main-loop turn for seconds.
inline constexpr std::chrono::milliseconds kWaitBound{30000};

// The bound a wait really uses: what it asked for but at least kWaitBound, times timeScale().
inline std::chrono::milliseconds waitBound(std::chrono::milliseconds requested = kWaitBound) {
    const auto atLeast = std::max(requested, kWaitBound);
    return std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(atLeast.count()) * timeScale()));
}

namespace detail {
// How often a wait looks at its condition when nothing on the main loop happens: a state set by
// another thread or process (a worker's write, a child that exits) wakes no main-loop turn.
inline constexpr guint kPollMs = 10;

// Spins the default main context until `condition` holds or `bound` passes, unscaled.
template <class Condition>
bool spinWithin(Condition& condition, std::chrono::milliseconds bound) {
    bool expired = false;
    guint id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(bound.count(), 0)),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    guint poll = g_timeout_add(kPollMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                               nullptr);
    while (!condition() && !expired) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(poll);
    if (!expired) g_source_remove(id);
    return condition();
}
}  // namespace detail

// Spins the default main context until `condition` holds; false when it still does not after
// waitBound(timeout). A short `timeout` is raised to the common bound: it is a bound, not a pause.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds timeout = kWaitBound) {
    return detail::spinWithin(condition, waitBound(timeout));
}

// spinUntil that fails the test, naming `what` never came (e.g. "the accounts card's third row").
// Returns whether it came, so that a caller can ASSERT_TRUE on it or stop early.
template <class Condition>
bool waitFor(Condition condition, const std::string& what,
             std::chrono::milliseconds timeout = kWaitBound,
             std::source_location where = std::source_location::current()) {
    if (spinUntil(condition, timeout)) return true;
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "waited " << waitBound(timeout).count() << " ms for " << what << ", which never came";
    return false;
}

// Runs the main loop for exactly `duration`, unscaled. Only for checks that something does NOT
// happen within a window, or where the passing of time is itself what is tested; never to let
// a state arrive (wait for the state with waitFor/spinUntil).
inline void spinFor(std::chrono::milliseconds duration) {
    auto never = [] { return false; };
    detail::spinWithin(never, duration);
}

// Runs every main-loop event that is ready now, and those they make ready in turn (an idle that
// resumes a coroutine that queues the next), without waiting for timers that are not yet due. A
// busy machine can let a time window pass with such work still queued; run this after one. The
// caps stop it where something (an animation) keeps the loop busy for good: with a software
// renderer each of its frames can take tens of milliseconds, so turns alone are no bound.
inline void drainMainLoop() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int turns = 0; turns < 10000 && g_main_context_pending(nullptr) &&
                        std::chrono::steady_clock::now() < until;
         ++turns) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

namespace detail {
template <class T>
Task<void> capture(Task<T> task, std::optional<T>* out) {
    out->emplace(co_await std::move(task));
}
inline Task<void> captureVoid(Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}
[[noreturn]] inline void taskNeverFinished(std::chrono::milliseconds bound,
                                           const std::source_location& where) {
    std::fprintf(stderr, "%s:%u: runUntilDone: the task did not finish within %lld ms\n",
                 where.file_name(), static_cast<unsigned>(where.line()),
                 static_cast<long long>(bound.count()));
    std::abort();
}
}  // namespace detail

// Runs the main loop until the task finishes. A task still running after waitBound(timeout)
// aborts the test program: its frame points into this stack frame, so carrying on would be unsafe.
template <class T>
T runUntilDone(Task<T> task, std::chrono::milliseconds timeout = kWaitBound,
               std::source_location where = std::source_location::current()) {
    std::optional<T> out;
    detach(detail::capture(std::move(task), &out));
    if (!spinUntil([&] { return out.has_value(); }, timeout)) {
        detail::taskNeverFinished(waitBound(timeout), where);
    }
    return std::move(*out);
}

inline void runUntilDone(Task<void> task, std::chrono::milliseconds timeout = kWaitBound,
                         std::source_location where = std::source_location::current()) {
    bool done = false;
    detach(detail::captureVoid(std::move(task), &done));
    if (!spinUntil([&] { return done; }, timeout)) {
        detail::taskNeverFinished(waitBound(timeout), where);
    }
}

}  // namespace qv::test
