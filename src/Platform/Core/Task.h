/*
 * Implements lazy coroutines whose frame is owned by one Task object. Creating a task only builds
 * the frame; awaiting it records the caller as the continuation and starts the body, and when the
 * body ends control jumps back to that caller, which takes the result out of the promise. The
 * frame stays suspended at its end until the Task is destroyed, so the Task must outlive the await
 * and be awaited at most once. A detached task is awaited by a small coroutine that frees itself.
 */
#pragma once

#include <coroutine>
#include <cstdlib>
#include <optional>
#include <utility>

namespace qv {

template <class T>
class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto next = h.promise().continuation;
            // Transfers straight to the awaiter, without growing the stack as a nested resume()
            // would. With no continuation stored, the no-op coroutine hands control back to
            // whoever resumed this one.
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    // Expected failures travel as Result values; an exception here is a bug.
    void unhandled_exception() const noexcept { std::abort(); }
};

template <class Promise>
struct TaskAwaiter {
    std::coroutine_handle<Promise> handle;
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        // The continuation must be in place before the body starts: the body may finish without
        // ever suspending, and final_suspend looks for it then.
        handle.promise().continuation = caller;
        return handle;
    }
};

}  // namespace detail

// A lazy, move-only coroutine. It starts when awaited (or detached) and resumes its awaiter by
// symmetric transfer, so it stays on the thread and main context it was resumed on.
template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::PromiseBase {
        // Empty until co_return, so T needs no default constructor.
        std::optional<T> value;
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        void return_value(T v) { value.emplace(std::move(v)); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // The awaiter only borrows the handle; the Task keeps owning the frame. A moved-from Task
    // holds a null handle and must not be awaited.
    auto operator co_await() && noexcept {
        struct Awaiter : detail::TaskAwaiter<promise_type> {
            T await_resume() { return std::move(*this->handle.promise().value); }
        };
        return Awaiter{{handle_}};
    }
    auto operator co_await() & noexcept { return std::move(*this).operator co_await(); }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void reset() {
        // A task that was never started is freed here too, with the parameters held in its frame.
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    std::coroutine_handle<promise_type> handle_;
};

// A promise may not declare both return_value and return_void, hence a separate specialization
// without a stored value.
template <>
class [[nodiscard]] Task<void> {
public:
    struct promise_type : detail::PromiseBase {
        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        void return_void() {}
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    auto operator co_await() && noexcept {
        struct Awaiter : detail::TaskAwaiter<promise_type> {
            void await_resume() {}
        };
        return Awaiter{{handle_}};
    }
    auto operator co_await() & noexcept { return std::move(*this).operator co_await(); }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::abort(); }
    };
};

// The parameter lives in this coroutine's own frame, which keeps the awaited task's frame alive
// until its body ends.
template <class T>
Detached runDetached(Task<T> task) {
    co_await std::move(task);
}

}  // namespace detail

// Starts a task that nobody awaits. It runs synchronously up to its first suspension; its frame
// frees itself when it ends, so it must hold strong references to everything it touches.
template <class T>
void detach(Task<T> task) {
    detail::runDetached(std::move(task));
}

}  // namespace qv
