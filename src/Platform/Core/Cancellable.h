#pragma once

#include <functional>
#include <memory>

typedef struct _GCancellable GCancellable;

namespace qv {

// A shared handle over a GCancellable: copies cancel together. Operations take one as their last
// parameter and end with ErrorCode::Cancelled when it fires.
class Cancellable {
public:
    Cancellable();

    void cancel() const;
    bool isCancelled() const;
    GCancellable* gobj() const;

    // A new cancellable that is cancelled with this one, but can also be cancelled on its own.
    Cancellable child() const;

    class Subscription {
    public:
        Subscription();
        Subscription(Subscription&&) noexcept;
        Subscription& operator=(Subscription&&) noexcept;
        ~Subscription();

    private:
        friend class Cancellable;
        struct Link;
        std::unique_ptr<Link> link_;
    };

    // Calls fn once from an idle callback after this is cancelled (soon, if it already is), unless
    // the subscription has been destroyed by then. Deferring keeps callers out of GLib's cancel
    // handlers, where disconnecting would deadlock.
    [[nodiscard]] Subscription onCancel(std::function<void()> fn) const;

private:
    struct State;
    explicit Cancellable(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace qv
