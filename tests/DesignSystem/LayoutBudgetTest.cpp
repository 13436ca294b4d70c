/*
 * Exercises two allowances kept by one budget: layout time shared by the measures of a frame, and
 * eager bytes shared within a main loop turn. For time, beginMeasure() decides whether the clock
 * value still belongs to the current frame, spend() adds to that frame's total, and the two
 * queries judge the total. Bytes are taken with takeEager() and come back later without a call on
 * the budget.
 */
#include "DesignSystem/LayoutBudget.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

constexpr LayoutBudget::Limits kLimits{.measureUs = 4000, .eagerBytes = 100};
constexpr std::int64_t kFrame = LayoutBudget::kFrameUs;

TEST(LayoutBudget, MeasuresOfOneFrameShareItsTime) {
    struct Step {
        std::int64_t at;     // when a measure begins
        std::int64_t spend;  // what it lays out
        bool left;           // whether time is left after it
        bool lastLeft;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::int64_t t = 1'000'000;
    // In the first case 3000 + 1000 reaches the limit of 4000 exactly, which already leaves
    // nothing. lastLeft() is more generous: it still holds at 5000 and fails once the total is
    // 16000.
    const Case cases[] = {
        {"measures close together add up",
         {{t, 3000, true, true}, {t + 5000, 1000, false, true}, {t + 6000, 12000, false, false}}},
        {"a pause longer than a frame begins another",
         {{t, 5000, false, true}, {t + kFrame + 1, 0, true, true}}},
        {"a pause of exactly a frame does not",
         {{t, 5000, false, true}, {t + kFrame, 0, false, true}}},
        // Measures that never pause still begin a new frame two frames after the first.
        {"a steady stream is cut into frames",
         {{t, 5000, false, true},
          {t + 8000, 0, false, true},
          {t + 16000, 0, false, true},
          {t + 2 * kFrame, 0, false, true},
          {t + 2 * kFrame + 1, 0, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutBudget budget(kLimits);
        for (const Step& step : c.steps) {
            budget.beginMeasure(step.at);
            budget.spend(step.spend);
            EXPECT_EQ(budget.measureLeft(), step.left) << "at +" << step.at - t;
            EXPECT_EQ(budget.lastLeft(), step.lastLeft) << "at +" << step.at - t;
        }
    }
}

TEST(LayoutBudget, EagerBytesComeBackWhenTheTurnIsOver) {
    LayoutBudget budget(kLimits);
    EXPECT_TRUE(budget.eagerLeft());
    budget.takeEager(60);
    EXPECT_TRUE(budget.eagerLeft());
    // The first 60 left 40 of the 100 bytes. Taking 60 more is accepted and simply uses up the
    // allowance.
    budget.takeEager(60);
    EXPECT_FALSE(budget.eagerLeft());
    test::waitFor([&] { return budget.eagerLeft(); }, "the turn's bytes given back");
    // A second round shows that the bytes come back after later turns too, not just the first.
    budget.takeEager(100);
    EXPECT_FALSE(budget.eagerLeft());
    test::waitFor([&] { return budget.eagerLeft(); }, "the next turn's bytes given back");
}

TEST(LayoutBudget, ABudgetGoneBeforeItsTurnEndsLeavesNothingBehind) {
    {
        // The optional's scope destroys the budget while the end of its turn is still pending.
        std::optional<LayoutBudget> budget(std::in_place, kLimits);
        budget->takeEager(500);
    }
    // The sanitizers catch a turn's end that writes into the budget gone.
    test::drainMainLoop();
}

}  // namespace
}  // namespace qv
