#pragma once

#include <gio/gio.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Task.h"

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

// A one-shot timer on the default main context, removed when destroyed.
class TimeoutSource {
public:
    TimeoutSource() = default;
    TimeoutSource(std::chrono::milliseconds delay, std::function<void()> fn);
    TimeoutSource(TimeoutSource&& other) noexcept;
    TimeoutSource& operator=(TimeoutSource&& other) noexcept;
    ~TimeoutSource();

    void cancel();
    bool pending() const { return id_ != 0; }

private:
    struct Box;
    unsigned id_ = 0;
    std::shared_ptr<Box> box_;
};

// Ends with ErrorCode::Cancelled when `cancel` fires first.
Task<Result<void>> sleepFor(std::chrono::milliseconds delay, Cancellable cancel = Cancellable());

// Runs make(child) where the child cancellable also fires after `timeout`; a cancellation caused
// by the timer comes back as ErrorCode::TimedOut. The operation must honour its cancellable.
template <class T>
Task<Result<T>> withTimeout(std::function<Task<Result<T>>(Cancellable)> make,
                            std::chrono::milliseconds timeout, Cancellable parent = Cancellable()) {
    Cancellable child = parent.child();
    auto fired = std::make_shared<bool>(false);
    TimeoutSource timer(timeout, [child, fired] {
        *fired = true;
        child.cancel();
    });
    Result<T> result = co_await make(child);
    timer.cancel();
    if (!result && *fired && result.error().code == ErrorCode::Cancelled && !parent.isCancelled()) {
        co_return fail(ErrorCode::TimedOut, "timed out");
    }
    co_return result;
}

namespace detail {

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
