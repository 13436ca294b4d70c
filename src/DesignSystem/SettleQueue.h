#pragma once

#include <sigc++/connection.h>

#include <cstdint>
#include <vector>

namespace qv {

// Texts with layout work left, done between frames by one idle under one budget: an idle each,
// with a budget each, made a turn of a sheet of many texts as long as all budgets together.
class SettleQueue {
public:
    class Settles {
    public:
        // Works until `deadline` (monotonic microseconds); whether nothing is left.
        virtual bool settleSome(std::int64_t deadline) = 0;

    protected:
        ~Settles() = default;
    };

    // Time one idle turn spends, all waiting texts together.
    explicit SettleQueue(std::int64_t turnUs) : turnUs_(turnUs) {}
    ~SettleQueue() { idle_.disconnect(); }
    SettleQueue(const SettleQueue&) = delete;
    SettleQueue& operator=(const SettleQueue&) = delete;

    // Joins the end of the queue unless already in it. Whoever joins leaves before it is gone.
    void join(Settles& text);
    void leave(Settles& text);
    bool waiting(const Settles& text) const;
    bool empty() const { return texts_.empty(); }
    // One turn's work, in the order the texts joined: the first gets the turn's budget, the rest
    // what it leaves. Whether any are left; the idle runs it until none is.
    bool settleTurn();

private:
    std::int64_t turnUs_;
    std::vector<Settles*> texts_;
    sigc::connection idle_;
};

}  // namespace qv
