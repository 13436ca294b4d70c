/*
 * Fixes the app's named springs and timed curves, the chrome timings built on one shared curve,
 * and the numerical behaviour of the Bézier evaluation beneath them. Durations are given in
 * seconds, while milliseconds() and the CSS text use whole milliseconds.
 */
#include "DesignSystem/Motion.h"

#include <gtest/gtest.h>

#include "DesignSystem/Theme.h"

namespace qv {
namespace {

TEST(Motion, NamedAnimations) {
    EXPECT_EQ(Motion::snappy, (Spring{0.3, 0.74, 0}));
    EXPECT_EQ(Motion::smooth, (Spring{0.45, 0.82, 0}));
    EXPECT_EQ(Motion::gentle, (TimedCurve{curves::kEaseOut, 0.28}));
    EXPECT_EQ(Motion::pulse, (TimedCurve{curves::kEaseInOut, 0.9}));
    EXPECT_EQ(Motion::appear, (Spring{0.5, 0.82, 0}));
}

TEST(Motion, SpringStiffnessFromResponse) {
    // Stiffness is (2π / response) squared: for a response of 0.3 that is 20.944 squared, about
    // 438.65. Damping plays no part in it.
    EXPECT_NEAR(Motion::snappy.stiffness(), 438.65, 0.01);
    EXPECT_NEAR(Motion::smooth.stiffness(), 194.96, 0.01);
    EXPECT_NEAR(Motion::appear.stiffness(), 157.91, 0.01);
}

TEST(Motion, ChromeTimings) {
    using Timing = Theme::Chrome::Timing;
    struct Case {
        TimedCurve curve;
        unsigned ms;
    };
    const Case kCases[] = {
        {Timing::hover, 150},        {Timing::press, 90},      {Timing::status, 160},
        {Timing::selection, 170},    {Timing::elevation, 190}, {Timing::popoverOpen, 150},
        {Timing::popoverClose, 110},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.curve.curve, curves::kChrome);
        EXPECT_EQ(c.curve.milliseconds(), c.ms);
    }
    EXPECT_EQ(Timing::activity, (TimedCurve{curves::kEaseInOut, 0.8}));
    EXPECT_EQ(Timing::hover.cssTransition("background-color"),
              "background-color 150ms cubic-bezier(0.2,0.8,0.2,1)");
}

TEST(CubicBezier, EndpointsClampAndShape) {
    for (const CubicBezier& curve :
         {curves::kLinear, curves::kEaseOut, curves::kEaseInOut, curves::kChrome}) {
        // The ends must be exact, and times outside 0 to 1 are held at the nearer end.
        EXPECT_EQ(curve.valueAt(0), 0);
        EXPECT_EQ(curve.valueAt(1), 1);
        EXPECT_EQ(curve.valueAt(-3), 0);
        EXPECT_EQ(curve.valueAt(7), 1);
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            double value = curve.valueAt(i / 100.0);
            // The small allowance lets rounding in the evaluation pass without hiding a real step
            // backwards.
            EXPECT_GE(value, previous - 1e-9) << "monotone at " << i;
            previous = value;
        }
    }
    EXPECT_NEAR(curves::kLinear.valueAt(0.37), 0.37, 1e-6);
    EXPECT_NEAR(curves::kEaseInOut.valueAt(0.5), 0.5, 1e-6);
    // Ease-in-out is symmetric about its middle, so the values at 0.25 and 0.75 add up to 1.
    EXPECT_NEAR(curves::kEaseInOut.valueAt(0.25) + curves::kEaseInOut.valueAt(0.75), 1, 1e-6);
    // The chrome curve starts fast: well past half way at a quarter of the time.
    EXPECT_GT(curves::kChrome.valueAt(0.25), 0.7);
    EXPECT_LT(curves::kChrome.valueAt(0.25), 0.9);
}

}  // namespace
}  // namespace qv
