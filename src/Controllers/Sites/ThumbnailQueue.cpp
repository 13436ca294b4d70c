/*
 * Tracks each thumbnail key through waiting, loading and loaded or failed, and does the accounting
 * for load slots and picture bytes. A key goes from `want` to `startable`, and the caller then
 * reports the end with `loaded`, `failed` or `cancelled`, which frees the slot. A key is in
 * `waiting_` only while Waiting and in `recent_` only while Loaded, so each change of state must
 * update the matching list and counter too.
 */
#include "Controllers/Sites/ThumbnailQueue.h"

#include <algorithm>

namespace qv {

ThumbnailQueue::ThumbnailQueue(std::size_t maxLoads, std::size_t maxBytes)
    : maxLoads_(maxLoads), maxBytes_(maxBytes) {}

ThumbnailQueue::State ThumbnailQueue::state(const Key& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? State::Unknown : found->second.state;
}

// A failed key stays failed here, so showing it again does not retry until `forgetFailures`
// removes its entry.
void ThumbnailQueue::want(const Key& key) {
    Entry& entry = entries_[key];
    switch (entry.state) {
        case State::Unknown:
            entry.state = State::Waiting;
            waiting_.push_back(key);
            break;
        case State::Loaded:
            // Splicing moves the node without invalidating `entry.recent`, so the stored iterator
            // still points at this key.
            recent_.splice(recent_.begin(), recent_, entry.recent);
            break;
        case State::Waiting:
        case State::Loading:
        case State::Failed:
            break;
    }
}

bool ThumbnailQueue::unwant(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    switch (found->second.state) {
        case State::Waiting:
            std::erase(waiting_, key);
            entries_.erase(found);
            return false;
        case State::Loading:
            // The entry and its slot stay taken until the caller reports `cancelled`.
            return true;
        case State::Unknown:
        case State::Loaded:
        case State::Failed:
            return false;
    }
    return false;
}

std::vector<ThumbnailQueue::Key> ThumbnailQueue::startable(std::size_t limit) {
    std::vector<Key> out;
    while (loading_ < maxLoads_ && out.size() < limit && !waiting_.empty()) {
        Key key = std::move(waiting_.front());
        waiting_.pop_front();
        entries_[key].state = State::Loading;
        ++loading_;
        out.push_back(std::move(key));
    }
    return out;
}

std::vector<ThumbnailQueue::Key> ThumbnailQueue::loaded(const Key& key, std::size_t bytes) {
    std::vector<Key> dropped;
    auto found = entries_.find(key);
    // A report for a key that is no longer loading is ignored, so a slot is never freed twice.
    if (found == entries_.end() || found->second.state != State::Loading) return dropped;
    --loading_;
    Entry& entry = found->second;
    entry.state = State::Loaded;
    entry.bytes = bytes;
    recent_.push_front(key);
    entry.recent = recent_.begin();
    bytes_ += bytes;
    // With a budget of 64 MiB, pictures of 30 and 30 plus a new one of 10 make 70, so the oldest
    // goes and 40 remain. The newest stays even when it alone exceeds the budget.
    while (bytes_ > maxBytes_ && recent_.size() > 1) {
        Key oldest = recent_.back();
        recent_.pop_back();
        auto old = entries_.find(oldest);
        bytes_ -= old->second.bytes;
        entries_.erase(old);
        dropped.push_back(std::move(oldest));
    }
    return dropped;
}

std::vector<ThumbnailQueue::Key> ThumbnailQueue::settle(const Key& key,
                                                        std::optional<std::size_t> loadedBytes) {
    const State current = state(key);
    if (current == State::Loading) return {};
    if (current == State::Waiting) std::erase(waiting_, key);
    // The old picture's bytes and list node go first, or the key would be counted and listed
    // twice.
    if (current == State::Loaded) {
        Entry& old = entries_[key];
        bytes_ -= old.bytes;
        recent_.erase(old.recent);
    }
    // Passing briefly through Loading lets `loaded` or `failed` do the usual accounting;
    // `loading_` may exceed the limit until they return.
    entries_[key].state = State::Loading;
    ++loading_;
    if (loadedBytes) return loaded(key, *loadedBytes);
    failed(key);
    return {};
}

void ThumbnailQueue::failed(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end() || found->second.state != State::Loading) return;
    --loading_;
    found->second.state = State::Failed;
}

void ThumbnailQueue::cancelled(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end() || found->second.state != State::Loading) return;
    --loading_;
    entries_.erase(found);
}

void ThumbnailQueue::forgetFailures() {
    std::erase_if(entries_, [](const auto& pair) { return pair.second.state == State::Failed; });
}

}  // namespace qv
