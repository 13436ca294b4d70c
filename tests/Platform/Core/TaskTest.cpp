#include "Platform/Core/Task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Core/Async.h"
#include "Support/RunUntilDone.h"

using namespace std::chrono_literals;

namespace qv {
namespace {

Task<int> answer() { co_return 42; }

Task<std::string> chained() {
    int a = co_await answer();
    auto slept = co_await sleepFor(5ms);
    EXPECT_TRUE(slept.has_value());
    co_return std::to_string(a + 1);
}

TEST(TaskTest, AwaitsNestedTasksAcrossTheMainLoop) {
    EXPECT_EQ(test::runUntilDone(chained()), "43");
}

TEST(TaskTest, LazyUntilAwaited) {
    bool started = false;
    auto make = [](bool* flag) -> Task<void> {
        *flag = true;
        co_return;
    };
    auto task = make(&started);
    EXPECT_FALSE(started);
    test::runUntilDone(std::move(task));
    EXPECT_TRUE(started);
}

TEST(TaskTest, SleepEndsEarlyWhenCancelled) {
    Cancellable cancel;
    TimeoutSource trigger(10ms, [cancel] { cancel.cancel(); });
    // An hour: a sleep that noticed the cancel only at its end would outlast the wait's bound.
    auto result = test::runUntilDone(sleepFor(1h, cancel));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ErrorCode::Cancelled);
}

TEST(TaskTest, CancellingAParentCancelsItsChildrenButNotTheOtherWay) {
    Cancellable parent;
    Cancellable child = parent.child();
    Cancellable grandchild = child.child();
    Cancellable sibling = parent.child();
    sibling.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandchild.isCancelled());
}

TEST(TaskTest, ChildOfCancelledParentStartsCancelled) {
    Cancellable parent;
    parent.cancel();
    EXPECT_TRUE(parent.child().isCancelled());
}

TEST(TaskTest, WithTimeoutReportsTimedOutOnlyForItsOwnTimer) {
    std::function<Task<Result<void>>(Cancellable)> slow = [](Cancellable c) { return sleepFor(5s, c); };
    auto timedOut = test::runUntilDone(withTimeout(slow, 20ms));
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_EQ(timedOut.error().code, ErrorCode::TimedOut);

    Cancellable parent;
    TimeoutSource trigger(10ms, [parent] { parent.cancel(); });
    auto cancelled = test::runUntilDone(withTimeout(slow, 5s, parent));
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().code, ErrorCode::Cancelled);

    std::function<Task<Result<void>>(Cancellable)> quick = [](Cancellable c) { return sleepFor(1ms, c); };
    EXPECT_TRUE(test::runUntilDone(withTimeout(quick, 5s)).has_value());
}

TEST(TaskTest, RunInThreadReturnsTheValueOnTheMainThread) {
    auto task = []() -> Task<int> {
        GThread* main = g_thread_self();
        int value = co_await runInThread([main] { return g_thread_self() == main ? -1 : 7; });
        EXPECT_EQ(g_thread_self(), main);
        co_return value;
    };
    EXPECT_EQ(test::runUntilDone(task()), 7);
}

TEST(TaskTest, DestroyedSubscriptionNeverFires) {
    Cancellable cancel;
    bool fired = false;
    {
        auto sub = cancel.onCancel([&] { fired = true; });
        cancel.cancel();
    }

    // A kept subscription cancelled afterwards: calls are deferred in order, so once it has
    // fired, the destroyed one has had its turn.
    Cancellable other;
    bool otherFired = false;
    auto kept = other.onCancel([&] { otherFired = true; });
    other.cancel();
    EXPECT_TRUE(test::waitFor([&] { return otherFired; }, "the kept subscription's call"));
    EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace qv
