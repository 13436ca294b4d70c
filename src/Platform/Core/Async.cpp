/*
 * Bridges GLib callbacks to coroutines: finished GIO calls, timers, cancellation and worker
 * threads each resume a suspended handle. Every path must resume its handle exactly once.
 */
#include "Platform/Core/Async.h"

#include <gio/gio.h>

namespace qv {

void AsyncCall::ready(GObject*, GAsyncResult* result, gpointer self) {
    auto* call = static_cast<AsyncCall*>(self);
    // GIO guarantees the result only during the callback, so a reference is kept for the resumed
    // coroutine.
    call->result_ = gobj::retain(result);
    call->handle_.resume();
}

Deadline::Deadline(const Cancellable& parent, std::chrono::milliseconds limit, std::string text)
    : parent_(parent), child_(parent.child()), limit_(limit), text_(std::move(text)) {
    restart();
}

void Deadline::restart() {
    // A limit of zero or less means no deadline.
    if (limit_.count() <= 0) return;
    // Capturing copies instead of `this` keeps the callback independent of the Deadline's address.
    timer_ = TimeoutSource(limit_, [child = child_, fired = fired_] {
        *fired = true;
        child.cancel();
    });
}

Error Deadline::explain(Error error) const {
    // Only a cancellation caused by the timer becomes a timeout; if the parent was cancelled too,
    // that wins.
    if (*fired_ && error.code == ErrorCode::Cancelled && !parent_.isCancelled()) {
        return Error{ErrorCode::TimedOut, text_};
    }
    return error;
}

namespace {

struct SleepAwaiter {
    SleepAwaiter(std::chrono::milliseconds d, Cancellable c) : delay(d), cancel(std::move(c)) {}

    std::chrono::milliseconds delay;
    Cancellable cancel;
    TimeoutSource timer;
    Cancellable::Subscription subscription;
    bool cancelled = false;

    bool await_ready() const noexcept { return cancel.isCancelled(); }
    void await_suspend(std::coroutine_handle<> h) {
        timer = TimeoutSource(delay, [this, h] {
            // Whichever event comes first disarms the other before resuming, or the handle could
            // be resumed twice.
            subscription = {};
            h.resume();
        });
        subscription = cancel.onCancel([this, h] {
            cancelled = true;
            timer.cancel();
            h.resume();
        });
    }
    Result<void> await_resume() {
        // When await_ready() skips suspension the flag is still false, so the token is asked as
        // well.
        if (cancelled || cancel.isCancelled()) return fail(ErrorCode::Cancelled, "cancelled");
        return {};
    }
};

}  // namespace

Task<Result<void>> sleepFor(std::chrono::milliseconds delay, Cancellable cancel) {
    // A named awaiter: g++ 12 destroys some brace-initialised temporaries of a co_await twice.
    SleepAwaiter awaiter(delay, cancel);
    Result<void> result = co_await awaiter;
    co_return result;
}

namespace detail {

namespace {
int jobsInFlight = 0;
}  // namespace

int threadJobsInFlight() { return jobsInFlight; }

void ThreadJob::await_suspend(std::coroutine_handle<> h) {
    handle_ = h;
    ++jobsInFlight;
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer self) {
            // Lowered before resuming, so the continuation no longer counts its own job.
            --jobsInFlight;
            static_cast<ThreadJob*>(self)->handle_.resume();
        },
        this);
    // No destroy function: the job is not the task's to free.
    g_task_set_task_data(task, this, nullptr);
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        static_cast<ThreadJob*>(data)->work_();
        g_task_return_boolean(t, TRUE);
    });
    // The running task holds its own reference.
    g_object_unref(task);
}

}  // namespace detail

}  // namespace qv
