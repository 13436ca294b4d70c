/*
 * Compares two points one coordinate at a time within a tolerance, printing both whole points on a
 * failure.
 */
#pragma once

#include <gtest/gtest.h>

#include "DesignSystem/Geometry.h"

namespace qv::test {

inline void expectNear(Point actual, Point expected, double eps = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, eps) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, eps) << actual << " vs " << expected;
}

}  // namespace qv::test
