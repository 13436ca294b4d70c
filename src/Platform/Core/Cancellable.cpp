/*
 * Wraps a GCancellable in shared state, so copies of a handle cancel together, and links states so
 * that cancelling a parent cancels its children. A child keeps its parent's state alive, while the
 * parent's handler holds only a reference to the child's GCancellable, so no ownership cycle
 * forms. Callbacks take a detour: the cancel signal just queues an idle source, and the function
 * runs later from the main loop if its subscription still exists.
 */
#include "Platform/Core/Cancellable.h"

#include <gio/gio.h>

namespace qv {

struct Cancellable::State {
    GCancellable* cancellable = g_cancellable_new();
    std::shared_ptr<State> parent;
    gulong parentHandler = 0;

    ~State() {
        // Once the parent fired, its handler has run and disconnecting could deadlock if we are
        // inside that very emission; the parent releases the handler data when it is finalized.
        if (parent && parentHandler != 0 && !g_cancellable_is_cancelled(parent->cancellable)) {
            g_cancellable_disconnect(parent->cancellable, parentHandler);
        }
        g_object_unref(cancellable);
    }
};

Cancellable::Cancellable() : state_(std::make_shared<State>()) {}
Cancellable::Cancellable(std::shared_ptr<State> state) : state_(std::move(state)) {}

void Cancellable::cancel() const { g_cancellable_cancel(state_->cancellable); }
bool Cancellable::isCancelled() const { return g_cancellable_is_cancelled(state_->cancellable); }
GCancellable* Cancellable::gobj() const { return state_->cancellable; }

namespace {

void cancelChild(GCancellable*, gpointer child) { g_cancellable_cancel(G_CANCELLABLE(child)); }

}  // namespace

Cancellable Cancellable::child() const {
    auto state = std::make_shared<State>();
    state->parent = state_;
    // On a parent that is already cancelled, GLib runs cancelChild at once and returns 0, so the
    // child starts out cancelled and the destructor has nothing to disconnect.
    state->parentHandler =
        g_cancellable_connect(state_->cancellable, G_CALLBACK(cancelChild),
                              g_object_ref(state->cancellable), g_object_unref);
    return Cancellable(std::move(state));
}

struct Cancellable::Subscription::Link {
    std::shared_ptr<State> state;
    gulong handler = 0;
    // Shared with the idle callback so that a destroyed subscription never runs.
    std::shared_ptr<std::function<void()>> fn;

    // Empties the function first, because an idle source already queued shares it and would
    // otherwise still call it.
    ~Link() {
        *fn = nullptr;
        if (handler != 0 && !g_cancellable_is_cancelled(state->cancellable)) {
            g_cancellable_disconnect(state->cancellable, handler);
        }
    }
};

Cancellable::Subscription::Subscription() = default;
Cancellable::Subscription::Subscription(Subscription&&) noexcept = default;
Cancellable::Subscription& Cancellable::Subscription::operator=(Subscription&&) noexcept = default;
Cancellable::Subscription::~Subscription() = default;

namespace {

using SharedFn = std::shared_ptr<std::function<void()>>;

gboolean runDeferred(gpointer data) {
    auto* fn = static_cast<SharedFn*>(data);
    if (**fn) {
        // Moved out before the call, so the callback may destroy its own subscription without
        // destroying the function being run.
        auto call = std::move(**fn);
        **fn = nullptr;
        call();
    }
    return G_SOURCE_REMOVE;
}

void deleteSharedFn(gpointer data) { delete static_cast<SharedFn*>(data); }

void scheduleDeferred(GCancellable*, gpointer data) {
    // The idle source gets its own SharedFn, since the handler's copy may be freed before the
    // source runs.
    g_idle_add_full(G_PRIORITY_DEFAULT, runDeferred, new SharedFn(*static_cast<SharedFn*>(data)),
                    deleteSharedFn);
}

}  // namespace

Cancellable::Subscription Cancellable::onCancel(std::function<void()> fn) const {
    Subscription sub;
    sub.link_ = std::make_unique<Subscription::Link>();
    sub.link_->state = state_;
    sub.link_->fn = std::make_shared<std::function<void()>>(std::move(fn));
    sub.link_->handler = g_cancellable_connect(state_->cancellable, G_CALLBACK(scheduleDeferred),
                                               new SharedFn(sub.link_->fn), deleteSharedFn);
    return sub;
}

}  // namespace qv
