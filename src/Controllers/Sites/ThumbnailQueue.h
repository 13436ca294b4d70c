#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Uuid.h"

namespace qv {

// Which site thumbnails to load, when, and which pictures to keep. Each thumbnail costs a web
// process while it loads, so only thumbnails in view are loaded, a few at a time; a loaded one
// is kept as a picture, the least recently shown dropped first once the pictures pass the byte
// budget. Holds no pictures and starts nothing itself: the thumbnail service asks it.
class ThumbnailQueue {
public:
    struct Key {
        Uuid site;
        std::string url;
        auto operator<=>(const Key&) const = default;
    };

    enum class State { Unknown, Waiting, Loading, Loaded, Failed };

    static constexpr std::size_t kMaxLoads = 3;
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    explicit ThumbnailQueue(std::size_t maxLoads = kMaxLoads, std::size_t maxBytes = kMaxBytes);

    State state(const Key& key) const;

    // A card showing `key` came into view. Unknown keys wait for a slot; a loaded picture counts
    // as just shown.
    void want(const Key& key);
    // The card left the view or went away. A waiting key stops waiting; true when it was loading,
    // so the caller must stop that load (and report it with `cancelled`).
    bool unwant(const Key& key);

    // Moves waiting keys into free load slots, oldest wish first, at most `limit` of them, and
    // returns them.
    std::vector<Key> startable(std::size_t limit = SIZE_MAX);

    // A load ended. Loaded pictures are kept; the keys whose pictures must now be dropped to stay
    // within the budget are returned (never the one just loaded).
    std::vector<Key> loaded(const Key& key, std::size_t bytes);
    void failed(const Key& key);
    // A load stopped before it ended: the key is unknown again.
    void cancelled(const Key& key);

    // Records an outcome reached without a load of ours (a picture made by other means): a
    // picture of `loadedBytes`, or a failure when absent. A key that is loading is left alone.
    // Returns the keys whose pictures must be dropped, as `loaded` does.
    std::vector<Key> settle(const Key& key, std::optional<std::size_t> loadedBytes);

    // Failed keys are forgotten, so the next showing tries again.
    void forgetFailures();

    std::size_t loading() const { return loading_; }
    std::size_t pictureBytes() const { return bytes_; }

private:
    struct Entry {
        State state = State::Unknown;
        std::size_t bytes = 0;
        std::list<Key>::iterator recent;
    };

    std::size_t maxLoads_;
    std::size_t maxBytes_;
    std::map<Key, Entry> entries_;
    std::deque<Key> waiting_;
    // Loaded keys, most recently shown first.
    std::list<Key> recent_;
    std::size_t loading_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace qv
