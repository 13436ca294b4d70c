#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// What every long text together may spend laying out text at once: a frame lays out many texts,
// each measured more than once, and a sheet may set many texts in one turn of the main loop.
class LayoutBudget {
public:
    struct Limits {
        // Time the measures of one frame may spend laying out pieces before they estimate.
        std::int64_t measureUs = 0;
        // Bytes of new pieces given labels in one turn of the main loop.
        std::size_t eagerBytes = 0;
    };
    // Measures closer together than this share one budget: they belong to one frame's layout.
    static constexpr std::int64_t kFrameUs = 12000;

    explicit LayoutBudget(Limits limits) : limits_(limits) {}
    ~LayoutBudget();
    LayoutBudget(const LayoutBudget&) = delete;
    LayoutBudget& operator=(const LayoutBudget&) = delete;

    // A measure begins at `now` (monotonic microseconds); one far enough from the frame's
    // first, or from the one before, begins another frame.
    void beginMeasure(std::int64_t now);
    void spend(std::int64_t us) { spent_ += us; }
    bool measureLeft() const { return spent_ < limits_.measureUs; }
    // Past this even the last pieces are estimated: a frame that measures many long texts lays
    // out the end of each only while the frame has time for it.
    bool lastLeft() const { return spent_ < 4 * limits_.measureUs; }

    bool eagerLeft() const { return eagerUsed_ < limits_.eagerBytes; }
    // The turn's allowance is given back once the present turn of the main loop is over.
    void takeEager(std::size_t bytes);

private:
    Limits limits_;
    std::int64_t windowStart_ = 0;
    std::int64_t last_ = 0;
    std::int64_t spent_ = 0;
    std::size_t eagerUsed_ = 0;
    unsigned turnEnd_ = 0;  // the idle source that gives the turn's allowance back
};

}  // namespace qv
