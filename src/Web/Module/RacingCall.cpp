#include "Web/Module/RacingCall.h"

#include <utility>

namespace qv {

RacingCall::RacingCall(Start start, Cancellable cancellable)
    : start_(std::move(start)), cancellable_(std::move(cancellable)) {}

void RacingCall::await_suspend(std::coroutine_handle<> handle) {
    state_->handle = handle;
    // The callback's user data owns a reference to the state, so a late answer finds it alive.
    start_(&RacingCall::ready, new std::shared_ptr<State>(state_));
    subscription_ = cancellable_.onCancel([state = state_] {
        if (state->finished) return;
        state->finished = true;
        state->handle.resume();
    });
}

void RacingCall::ready(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<State>> holder(static_cast<std::shared_ptr<State>*>(data));
    const std::shared_ptr<State> state = *holder;
    if (state->finished) return;
    state->finished = true;
    state->result = gobj::retain(result);
    state->handle.resume();
}

}  // namespace qv
