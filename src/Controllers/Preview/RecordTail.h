#pragma once

#include <cstddef>
#include <optional>

#include "Platform/Core/Uuid.h"

namespace qv {

// Follows one of the inspector store's lists from the outside, for a view that mirrors it. The
// store only appends, drops its oldest records when full, or empties itself, and says only that
// something changed: where the last record seen now stands tells which of these happened, so a
// burst of reports costs one pass over the new records, not one per report.
template <class Record>
class RecordTail {
public:
    // What a mirror must do to match the list: after a reset, drop everything and take the whole
    // list; otherwise drop `droppedFront` records at the start and append from `appendFrom` on.
    struct Step {
        bool reset = false;
        std::size_t droppedFront = 0;
        std::size_t appendFrom = 0;

        bool operator==(const Step&) const = default;
    };

    // `records`: the store's list, indexable (a vector or a deque).
    template <class List>
    Step advance(const List& records) {
        Step step;
        std::optional<std::size_t> lastAt;
        if (last_) {
            // New records arrive at the end, so the last one seen is found walking back.
            for (std::size_t i = records.size(); i > 0; --i) {
                if (records[i - 1].id == *last_) {
                    lastAt = i - 1;
                    break;
                }
            }
        }
        if (lastAt && *lastAt < mirrored_) {
            step.droppedFront = mirrored_ - 1 - *lastAt;
            step.appendFrom = *lastAt + 1;
        } else {
            // Emptied since (and perhaps refilled), or never seen: start over.
            step.reset = mirrored_ > 0;
        }
        mirrored_ = records.size();
        last_ = records.empty() ? std::nullopt : std::optional<Uuid>(records.back().id);
        return step;
    }

    // How many records the mirror holds after the last step.
    std::size_t mirrored() const { return mirrored_; }

private:
    std::size_t mirrored_ = 0;
    std::optional<Uuid> last_;
};

}  // namespace qv
