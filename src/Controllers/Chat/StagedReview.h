#pragma once

#include <sigc++/signal.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "Models/PendingChange.h"
#include "Platform/Core/Async.h"

namespace qv {

// The staged change whose review sheet is open. The first change staged into an empty list opens
// its review by itself, on the next turn of the main loop. Main thread only.
class StagedReview {
public:
    // `staged` is how many changes are staged when the pane opens.
    explicit StagedReview(std::size_t staged) : staged_(staged) {}
    StagedReview(const StagedReview&) = delete;
    StagedReview& operator=(const StagedReview&) = delete;

    sigc::signal<void()>& signalChanged() { return changed_; }
    const std::optional<PendingChange>& reviewing() const { return reviewing_; }
    void setReviewing(std::optional<PendingChange> change);
    void stagedChanged(const std::vector<PendingChange>& changes);
    // Nothing opens from now on.
    void close();

private:
    sigc::signal<void()> changed_;
    std::optional<PendingChange> reviewing_;
    std::size_t staged_;
    TimeoutSource open_;
    bool closed_ = false;
};

}  // namespace qv
