#pragma once

#include <vector>

#include "DesignSystem/Geometry.h"

namespace qv {

struct CubicSegment {
    Point c1{};
    Point c2{};
    Point to{};

    bool operator==(const CubicSegment&) const = default;
};

// Converts one elliptical arc (SVG endpoint form, rotation `phi` in degrees) into cubic segments of
// at most a quarter turn each; the first starts at `from`, each next one where the previous ended.
// A zero radius gives one straight segment and coinciding ends give none. Never fails: non-finite
// input yields a single straight segment rather than garbage angles.
std::vector<CubicSegment> arcs(Point from, Point to, double rx, double ry, double phi, bool large,
                               bool sweep);

}  // namespace qv
