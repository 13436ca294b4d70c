#include "Engine/RunGate.h"

#include <glib.h>

namespace qv {

RunGate::Lease& RunGate::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::move(other.gate_);
    }
    return *this;
}

void RunGate::Lease::release() {
    if (gate_) {
        std::shared_ptr<RunGate> gate = std::move(gate_);
        gate_.reset();
        gate->releaseOne();
    }
}

bool RunGate::Wait::await_ready() const noexcept { return !gate_->busy_; }

void RunGate::Wait::await_suspend(std::coroutine_handle<> handle) {
    queued_ = true;
    gate_->waiters_.push_back(handle);
}

RunGate::Lease RunGate::Wait::await_resume() {
    // A queued waiter was handed the gate while it stayed busy; a free gate is taken here.
    if (!queued_) {
        gate_->busy_ = true;
    }
    return Lease(gate_);
}

void RunGate::releaseOne() {
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The gate stays busy and passes straight to the next waiter. It resumes from the main loop,
    // not inside the releasing run's own frame.
    std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            std::coroutine_handle<>::from_address(data).resume();
            return G_SOURCE_REMOVE;
        },
        next.address(), nullptr);
}

}  // namespace qv
