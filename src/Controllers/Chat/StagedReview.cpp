#include "Controllers/Chat/StagedReview.h"

#include <chrono>
#include <utility>

namespace qv {

void StagedReview::setReviewing(std::optional<PendingChange> change) {
    if (closed_) return;
    reviewing_ = std::move(change);
    changed_.emit();
}

void StagedReview::stagedChanged(const std::vector<PendingChange>& changes) {
    const std::size_t before = staged_;
    staged_ = changes.size();
    if (before != 0 || changes.empty() || reviewing_) return;
    // The change first in the list when it filled, even if more arrive before the review opens.
    // The source is a member, so it never fires after the review is gone.
    open_ = TimeoutSource(std::chrono::milliseconds(0), [this, first = changes.front()] {
        if (!reviewing_) setReviewing(first);
    });
}

void StagedReview::close() {
    closed_ = true;
    open_.cancel();
}

}  // namespace qv
