#pragma once

#include <gio/gio.h>

#include <coroutine>
#include <functional>
#include <memory>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv {

// Awaits one WebKit `_async` call, but also resumes when `cancellable` fires: WebKit keeps
// waiting for a busy page even after its cancellable fired, and the agent must not. A late answer
// after cancellation is dropped. Yields the GAsyncResult for `_finish`, or null when cancelled.
class RacingCall {
public:
    using Start = std::function<void(GAsyncReadyCallback, gpointer)>;

    RacingCall(Start start, Cancellable cancellable);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    gobj::Ptr<GAsyncResult> await_resume() { return std::move(state_->result); }

private:
    struct State {
        std::coroutine_handle<> handle;
        gobj::Ptr<GAsyncResult> result;
        bool finished = false;
    };

    static void ready(GObject* source, GAsyncResult* result, gpointer data);

    Start start_;
    Cancellable cancellable_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    Cancellable::Subscription subscription_;
};

}  // namespace qv
