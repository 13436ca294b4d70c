#include "DesignSystem/SVGArc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "DesignSystem/PointNear.h"

namespace qv {
namespace {

using test::expectNear;

// The point of a cubic at t, to check that segments lie on the ellipse they approximate.
Point at(Point p0, const CubicSegment& s, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * s.c1 + 3 * u * t * t * s.c2 + t * t * t * s.to;
}

struct ArcCase {
    const char* name;
    Point from, to;
    double rx, ry, phi;
    bool large, sweep;
    std::size_t segments;
    Point centre;
    double radiusX, radiusY;  // after any growth
};

TEST(SVGArc, SplitsIntoQuarterTurnsOnTheRightEllipse) {
    const ArcCase cases[] = {
        {"half turn, sweep", {0, 12}, {24, 12}, 12, 12, 0, false, true, 2, {12, 12}, 12, 12},
        {"half turn, counter", {0, 12}, {24, 12}, 12, 12, 0, false, false, 2, {12, 12}, 12, 12},
        {"quarter, small arc", {10, 0}, {0, 10}, 10, 10, 0, false, true, 1, {0, 0}, 10, 10},
        {"quarter, large arc", {10, 0}, {0, 10}, 10, 10, 0, true, true, 3, {10, 10}, 10, 10},
        // Radii half the needed size grow by the square root of lambda: a half ellipse.
        {"radii too small", {0, 0}, {20, 0}, 5, 2.5, 0, false, true, 2, {10, 0}, 10, 5},
        {"negative radii", {0, 12}, {24, 12}, -12, -12, 0, false, true, 2, {12, 12}, 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segs = arcs(c.from, c.to, c.rx, c.ry, c.phi, c.large, c.sweep);
        ASSERT_EQ(segs.size(), c.segments);
        expectNear(segs.back().to, c.to);
        Point p0 = c.from;
        for (const auto& s : segs) {
            for (double t : {0.25, 0.5, 0.75}) {
                const Point p = at(p0, s, t);
                const double dx = (p.x - c.centre.x) / c.radiusX;
                const double dy = (p.y - c.centre.y) / c.radiusY;
                EXPECT_NEAR(std::hypot(dx, dy), 1.0, 1e-3) << p;
            }
            p0 = s.to;
        }
    }
}

TEST(SVGArc, SweepFlagPicksTheSide) {
    // From left to right of a circle around (12, 12): sweep passes over the top (y = 0), the
    // counter direction under the bottom (y = 24).
    expectNear(arcs({0, 12}, {24, 12}, 12, 12, 0, false, true)[0].to, {12, 0});
    expectNear(arcs({0, 12}, {24, 12}, 12, 12, 0, false, false)[0].to, {12, 24});
}

TEST(SVGArc, RotationTurnsTheEllipse) {
    // An ellipse 10 x 5 turned by 90 degrees is 5 wide and 10 tall; sweep runs clockwise on screen.
    const auto segs = arcs({0, -10}, {0, 10}, 10, 5, 90, false, true);
    ASSERT_EQ(segs.size(), 2u);
    expectNear(segs[0].to, {5, 0});
}

TEST(SVGArc, DegenerateArcs) {
    EXPECT_EQ(arcs({0, 0}, {10, 0}, 0, 5, 0, false, true),
              (std::vector<CubicSegment>{{{0, 0}, {10, 0}, {10, 0}}}));
    EXPECT_EQ(arcs({0, 0}, {10, 0}, 5, 0, 0, false, true).size(), 1u);
    EXPECT_TRUE(arcs({3, 3}, {3, 3}, 5, 5, 0, true, true).empty());

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& segs : {arcs({0, 0}, {10, 0}, inf, 5, 0, false, true),
                             arcs({0, 0}, {10, 0}, 5, 5, nan, false, true),
                             arcs({0, 0}, {10, 0}, 1e200, 1e-200, 0, true, false),
                             arcs({0, 0}, {1e-300, 0}, 5, 5, 0, false, true)}) {
        ASSERT_FALSE(segs.empty());
        EXPECT_LE(segs.size(), 4u);
        for (const auto& s : segs) {
            EXPECT_TRUE(std::isfinite(s.c1.x) && std::isfinite(s.c2.y) && std::isfinite(s.to.x));
        }
    }
}

}  // namespace
}  // namespace qv
