#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Platform/Core/Task.h"

namespace qv::test {

// Spins the default main context until `condition` holds or `timeout` passes; false on timeout.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    bool expired = false;
    guint id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(timeout.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    while (!condition() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(id);
    return condition();
}

// Lets pending main-loop work run for a moment (timers due within `duration`).
inline void spinFor(std::chrono::milliseconds duration) {
    spinUntil([] { return false; }, duration);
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
}  // namespace detail

// Runs the main loop until the task finishes. A task still running after `timeout` aborts the
// test program: its frame points into this stack frame, so carrying on would be unsafe.
template <class T>
T runUntilDone(Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::optional<T> out;
    detach(detail::capture(std::move(task), &out));
    if (!spinUntil([&] { return out.has_value(); }, timeout)) {
        std::fprintf(stderr, "runUntilDone: task did not finish within %lld ms\n",
                     static_cast<long long>(timeout.count()));
        std::abort();
    }
    return std::move(*out);
}

inline void runUntilDone(Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    bool done = false;
    detach(detail::captureVoid(std::move(task), &done));
    if (!spinUntil([&] { return done; }, timeout)) {
        std::fprintf(stderr, "runUntilDone: task did not finish within %lld ms\n",
                     static_cast<long long>(timeout.count()));
        std::abort();
    }
}

}  // namespace qv::test
