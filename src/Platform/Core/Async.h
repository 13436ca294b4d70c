#pragma once

#include <gio/gio.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/TimeoutSource.h"

typedef struct _GAsyncResult GAsyncResult;

namespace qv {

// g++ 12 can destroy the temporaries of a co_await operand twice (seen with aggregates and lambdas
// with owning captures). Await a named local awaiter, or a call whose arguments are plain values or
// reference-capturing lambdas, as below; ASan finds the rest.
//
// Awaits one GIO-style `_async` call. `start` receives the ready callback and its user data and
// must pass both to the `_async` function; the awaiter yields the GAsyncResult for `_finish`.
// GIO never calls back synchronously, so the coroutine always resumes from the main loop.
class AsyncCall {
public:
    using Start = std::function<void(GAsyncReadyCallback, gpointer)>;
    explicit AsyncCall(Start start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        handle_ = h;
        start_(&AsyncCall::ready, this);
    }
    gobj::Ptr<GAsyncResult> await_resume() { return std::move(result_); }

private:
    static void ready(GObject*, GAsyncResult* result, gpointer self);
    Start start_;
    std::coroutine_handle<> handle_;
    gobj::Ptr<GAsyncResult> result_;
};

// Ends with ErrorCode::Cancelled when `cancel` fires first.
Task<Result<void>> sleepFor(std::chrono::milliseconds delay, Cancellable cancel = Cancellable());

// A time limit on an operation: the operation runs with `cancellable()`, a child of the
// caller's cancellable that also fires when the limit passes, and a cancellation the timer caused
// comes back as ErrorCode::TimedOut. The limit starts at construction; zero means none.
class Deadline {
public:
    Deadline(const Cancellable& parent, std::chrono::milliseconds limit,
             std::string text = "timed out");

    const Cancellable& cancellable() const { return child_; }
    // Starts the limit again from now (an idle limit between reads); `stop` holds it.
    void restart();
    void stop() { timer_.cancel(); }
    bool expired() const { return *fired_; }

    // The error to report for a failed operation.
    Error explain(Error error) const;
    template <class T>
    Result<T> finish(Result<T> result) {
        stop();
        if (!result) return std::unexpected(explain(std::move(result.error())));
        return result;
    }

private:
    Cancellable parent_;
    Cancellable child_;
    std::chrono::milliseconds limit_;
    std::string text_;
    std::shared_ptr<bool> fired_ = std::make_shared<bool>(false);
    TimeoutSource timer_;
};

// Runs make(child) under a Deadline of `timeout`. The operation must honour its cancellable.
template <class T>
Task<Result<T>> withTimeout(std::function<Task<Result<T>>(Cancellable)> make,
                            std::chrono::milliseconds timeout, Cancellable parent = Cancellable()) {
    Deadline deadline(parent, timeout);
    Result<T> result = co_await make(deadline.cancellable());
    co_return deadline.finish(std::move(result));
}

namespace detail {

// Jobs of runInThread whose result has not yet been taken on the main thread. Main thread only;
// tests that drive the program step by step wait for it to settle.
int threadJobsInFlight();

class ThreadJob {
public:
    explicit ThreadJob(std::function<void()> work) : work_(std::move(work)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

private:
    std::function<void()> work_;
    std::coroutine_handle<> handle_;
};

}  // namespace detail

// Runs a pure function on a worker thread and resumes on the main context with its value. The
// function must not touch GObjects, stores or views.
template <class F>
auto runInThread(F fn) -> Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    // Named awaiters: g++ 12 can destroy a co_await operand's temporaries twice.
    if constexpr (std::is_void_v<R>) {
        detail::ThreadJob job(std::move(fn));
        co_await job;
    } else {
        auto out = std::make_shared<std::optional<R>>();
        std::function<void()> work = [out, f = std::move(fn)]() mutable { out->emplace(f()); };
        detail::ThreadJob job(std::move(work));
        co_await job;
        co_return std::move(**out);
    }
}

}  // namespace qv
