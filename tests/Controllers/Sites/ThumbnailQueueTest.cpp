/*
 * Drives a ThumbnailQueue by hand through the life of a key: it is wanted, handed out by
 * startable() when a slot is free, then reported as loaded, failed or cancelled. Nothing is
 * rendered here; picture sizes are plain numbers given to loaded() and settle(). Two limits shape
 * the results: how many keys load at once, and how many bytes of pictures are kept. Calls that
 * keep a picture return the keys dropped to make room for it.
 */
#include "Controllers/Sites/ThumbnailQueue.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Key = ThumbnailQueue::Key;
using State = ThumbnailQueue::State;

// Each key gets a fresh site id and its own address, so no two in a test are equal.
std::vector<Key> keys(int n) {
    std::vector<Key> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Key{Uuid::generate(), "https://s" + std::to_string(i)});
    return out;
}

TEST(ThumbnailQueueTest, LoadsAtMostThreeAtOnceInTheOrderAsked) {
    ThumbnailQueue queue;
    auto k = keys(5);
    for (const auto& key : k) queue.want(key);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[0], k[1], k[2]}));
    // Asking is what moves keys to Loading, so a second call finds the three slots taken.
    EXPECT_TRUE(queue.startable().empty());
    EXPECT_EQ(queue.loading(), 3u);

    queue.loaded(k[1], 100);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[3]}));
    queue.failed(k[0]);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[4]}));
    EXPECT_EQ(queue.state(k[0]), State::Failed);
    EXPECT_EQ(queue.state(k[1]), State::Loaded);
    EXPECT_EQ(queue.state(k[4]), State::Loading);
}

TEST(ThumbnailQueueTest, CardsLeavingTheViewStopWaitingOrStopLoading) {
    // With a single slot, k[1] and k[2] wait behind k[0].
    ThumbnailQueue queue(1);
    auto k = keys(3);
    for (const auto& key : k) queue.want(key);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[0]}));
    EXPECT_FALSE(queue.unwant(k[1]));  // was only waiting
    EXPECT_EQ(queue.state(k[1]), State::Unknown);
    EXPECT_TRUE(queue.unwant(k[0]));  // loading: the caller stops it
    queue.cancelled(k[0]);
    EXPECT_EQ(queue.state(k[0]), State::Unknown);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[2]}));
    // Asked again later, a cancelled key waits again.
    queue.want(k[0]);
    EXPECT_EQ(queue.state(k[0]), State::Waiting);
}

TEST(ThumbnailQueueTest, KnownKeysAreNotLoadedAgainUntilFailuresAreForgotten) {
    ThumbnailQueue queue;
    auto k = keys(2);
    queue.want(k[0]);
    queue.want(k[1]);
    (void)queue.startable();
    queue.loaded(k[0], 10);
    queue.failed(k[1]);
    // Wanting a loaded or failed key does not queue it again, though two slots are free.
    queue.want(k[0]);
    queue.want(k[1]);
    EXPECT_TRUE(queue.startable().empty());
    queue.forgetFailures();
    EXPECT_EQ(queue.state(k[0]), State::Loaded);
    queue.want(k[1]);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[1]}));
    // The same site at another address is another thumbnail.
    Key moved{k[0].site, "https://elsewhere"};
    queue.want(moved);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{moved}));
}

TEST(ThumbnailQueueTest, DropsTheLeastRecentlyShownPicturesBeyondTheBudget) {
    ThumbnailQueue queue(3, 250);
    auto k = keys(4);
    for (const auto& key : k) queue.want(key);
    (void)queue.startable();
    EXPECT_TRUE(queue.loaded(k[0], 100).empty());
    EXPECT_TRUE(queue.loaded(k[1], 100).empty());
    queue.want(k[0]);  // shown again: now the most recent
    // k[0] and k[1] have ended while k[2] still loads, which leaves room for k[3].
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[3]}));
    // Three pictures make 300 bytes against 250. k[1] goes, as k[0] was shown after it, and 200
    // remain.
    EXPECT_EQ(queue.loaded(k[2], 100), (std::vector<Key>{k[1]}));
    EXPECT_EQ(queue.pictureBytes(), 200u);
    // A single picture larger than the budget is still kept.
    EXPECT_EQ(queue.loaded(k[3], 1000), (std::vector<Key>{k[0], k[2]}));
    EXPECT_EQ(queue.state(k[3]), State::Loaded);
}

TEST(ThumbnailQueueTest, OutcomesReachedElsewhereAreKeptLikeLoads) {
    ThumbnailQueue queue(1, 100);
    auto k = keys(3);
    queue.want(k[0]);
    queue.want(k[1]);
    EXPECT_EQ(queue.startable(), (std::vector<Key>{k[0]}));
    EXPECT_TRUE(queue.settle(k[0], 10).empty());  // loading: left alone
    EXPECT_EQ(queue.state(k[0]), State::Loading);
    EXPECT_TRUE(queue.settle(k[1], 60).empty());  // no longer waits
    EXPECT_EQ(queue.state(k[1]), State::Loaded);
    queue.settle(k[2], std::nullopt);
    EXPECT_EQ(queue.state(k[2]), State::Failed);
    EXPECT_EQ(queue.loading(), 1u);
    // A failed key can still gain a picture: 60 + 60 exceeds 100, so the older k[1] is dropped.
    EXPECT_EQ(queue.settle(k[2], 60), (std::vector<Key>{k[1]}));
    EXPECT_EQ(queue.pictureBytes(), 60u);
}

}  // namespace
}  // namespace qv
