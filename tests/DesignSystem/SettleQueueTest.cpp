/*
 * Tests how a settle queue shares out turns among its members. Each scripted member logs its name
 * when called and reports done after a set number of calls, so the shared log shows both order and
 * count. The first three tests drive turns by hand through settleTurn; the last leaves them to the
 * main loop. The log must outlive the members, which keep a pointer to it.
 */
#include "DesignSystem/SettleQueue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

struct Text : SettleQueue::Settles {
    Text(std::string called, std::vector<std::string>& heard, int work)
        : name(std::move(called)), log(&heard), turns(work) {}

    std::string name;
    std::vector<std::string>* log;
    int turns;  // turns of work left
    std::function<void(std::int64_t deadline)> during = {};

    // Returns true once the work is used up: with turns at 2, the first call leaves 1 and returns
    // false, the second returns true.
    bool settleSome(std::int64_t deadline) override {
        log->push_back(name);
        if (during) during(deadline);
        return --turns <= 0;
    }
};

TEST(SettleQueue, SettlesInTheOrderJoinedUntilEachIsDone) {
    std::vector<std::string> log;
    SettleQueue queue(1'000'000);
    Text a("a", log, 1);
    Text b("b", log, 2);
    Text c("c", log, 1);
    queue.join(b);
    queue.join(a);
    // b is already waiting, so this join neither adds a second entry nor moves it behind a.
    queue.join(b);
    EXPECT_TRUE(queue.settleTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(queue.waiting(b));
    EXPECT_FALSE(queue.waiting(a));
    queue.join(c);
    EXPECT_FALSE(queue.settleTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "b", "c"}));
    EXPECT_TRUE(queue.empty());
}

TEST(SettleQueue, OneThatLetsAnotherGoSkipsIt) {
    std::vector<std::string> log;
    SettleQueue queue(1'000'000);
    Text b("b", log, 5);
    Text a("a", log, 1);
    // b has five turns of work left, so only its removal in mid-turn can keep it out of the log.
    a.during = [&](std::int64_t) { queue.leave(b); };
    queue.join(a);
    queue.join(b);
    EXPECT_FALSE(queue.settleTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(SettleQueue, TheFirstMayTakeTheWholeTurn) {
    std::vector<std::string> log;
    SettleQueue queue(2000);
    // Works until the deadline it was given, as a text with much to lay out does.
    Text slow("slow", log, 2);
    slow.during = [](std::int64_t deadline) {
        while (g_get_monotonic_time() < deadline) {
        }
    };
    Text next("next", log, 1);
    queue.join(slow);
    queue.join(next);
    // slow has used up the turn's time, so next is not called; true says that work remains.
    EXPECT_TRUE(queue.settleTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"slow"}));
    slow.during = nullptr;
    EXPECT_FALSE(queue.settleTurn());
    EXPECT_EQ(log, (std::vector<std::string>{"slow", "slow", "next"}));
}

TEST(SettleQueue, SettlesOnItsOwnBetweenTurns) {
    std::vector<std::string> log;
    SettleQueue queue(1'000'000);
    Text a("a", log, 3);
    queue.join(a);
    test::waitFor([&] { return queue.empty(); }, "the queue to settle");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "a"}));
    // A text that joins after the idle ended starts it again.
    Text b("b", log, 1);
    queue.join(b);
    test::waitFor([&] { return queue.empty(); }, "the queue to settle again");
    EXPECT_EQ(log.back(), "b");
    // One that leaves before its turn is never asked.
    Text c("c", log, 1);
    queue.join(c);
    queue.leave(c);
    // Runs what the main loop still has pending, so that a late call to c would reach the log
    // before the check.
    test::drainMainLoop();
    EXPECT_EQ(log.back(), "b");
}

}  // namespace
}  // namespace qv
