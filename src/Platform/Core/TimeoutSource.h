#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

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

}  // namespace qv
