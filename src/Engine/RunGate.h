#pragma once

#include <coroutine>
#include <deque>
#include <memory>

namespace qv {

// Lets one agent run at a time work on the shared model context: a run started while another is
// going waits until that one has wound down. Waiters are served in the order they arrived. Main
// thread only.
class RunGate : public std::enable_shared_from_this<RunGate> {
public:
    // Held for the whole run; letting go of it lets the next waiter in.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(std::shared_ptr<RunGate> gate) : gate_(std::move(gate)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        void release();

    private:
        std::shared_ptr<RunGate> gate_;
    };

    // Await a named instance: `RunGate::Wait wait = gate->acquire(); Lease lease = co_await wait;`
    class Wait {
    public:
        explicit Wait(std::shared_ptr<RunGate> gate) : gate_(std::move(gate)) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        Lease await_resume();

    private:
        std::shared_ptr<RunGate> gate_;
        bool queued_ = false;
    };

    static std::shared_ptr<RunGate> create() { return std::shared_ptr<RunGate>(new RunGate()); }

    Wait acquire() { return Wait(shared_from_this()); }
    bool busy() const { return busy_; }

private:
    RunGate() = default;
    void releaseOne();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace qv
