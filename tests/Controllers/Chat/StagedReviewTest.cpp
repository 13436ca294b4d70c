/*
 * Checks when a review of staged changes opens by itself. stagedChanged() reports the current
 * list; when the list fills from empty, the opening waits for the main loop, so the tests run that
 * loop before they judge the outcome. setReviewing() and close() can step in before that turn and
 * decide what is shown.
 */
#include "Controllers/Chat/StagedReview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::drainMainLoop;

PendingChange change(std::string path) {
    PendingChange c;
    c.path = std::move(path);
    c.newContent = "new " + c.path;
    return c;
}

TEST(StagedReview, TheFirstChangeStagedIntoAnEmptyListOpensOnTheNextTurn) {
    const PendingChange a = change("a.html");
    const PendingChange b = change("b.html");
    // Nothing is staged at the start, so the first report counts as filling an empty list.
    StagedReview review(0);
    int changes = 0;
    review.signalChanged().connect([&] { ++changes; });

    review.stagedChanged({a});
    EXPECT_EQ(review.reviewing(), std::nullopt);
    // More arrive before the turn ends: the first of the list as it filled opens.
    review.stagedChanged({b, a});
    ASSERT_TRUE(test::waitFor([&] { return review.reviewing().has_value(); }, "the review"));
    EXPECT_EQ(review.reviewing()->path, "a.html");
    // Two reports before the turn lead to one opening and one signal.
    EXPECT_EQ(changes, 1);

    // Closed by the user, it stays closed while the list only changes.
    review.setReviewing(std::nullopt);
    review.stagedChanged({a});
    // Runs what is queued; without it an unwanted opening still waiting in the loop would go
    // unnoticed.
    drainMainLoop();
    EXPECT_EQ(review.reviewing(), std::nullopt);

    // Emptied and filled again, the list opens its review again.
    review.stagedChanged({});
    review.stagedChanged({b});
    ASSERT_TRUE(test::waitFor([&] { return review.reviewing().has_value(); }, "a second review"));
    EXPECT_EQ(review.reviewing()->path, "b.html");
}

TEST(StagedReview, NothingOpensByItselfOverAnotherOrOnceClosed) {
    struct Case {
        const char* name;
        std::size_t stagedAtStart;
        bool openOneMeanwhile;
        bool close;
        std::optional<std::string> reviewing;
    };
    // A start count of 2 means the list did not grow from empty, so nothing opens. After close()
    // even a direct setReviewing() has no effect, which is why the last row expects none although
    // late.html is passed in.
    const Case cases[] = {
        {"changes already staged when the pane opened", 2, false, false, std::nullopt},
        {"a review opened by hand before the turn ends", 0, true, false, "by-hand.html"},
        {"closed before the turn ends", 0, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StagedReview review(c.stagedAtStart);
        review.stagedChanged({change("a.html")});
        if (c.openOneMeanwhile) review.setReviewing(change("by-hand.html"));
        if (c.close) {
            review.close();
            review.setReviewing(change("late.html"));
        }
        drainMainLoop();
        EXPECT_EQ(review.reviewing() ? std::optional(review.reviewing()->path) : std::nullopt,
                  c.reviewing);
    }
}

}  // namespace
}  // namespace qv
