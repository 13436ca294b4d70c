/*
 * Plain value types for drawing arithmetic, passed by copy and compared exactly, with no tolerance
 * for rounding. A rectangle stores its origin and size, and its far edges and middles are computed
 * on request.
 */
#pragma once

#include <algorithm>
#include <ostream>

namespace qv {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(double k, Point p) { return {k * p.x, k * p.y}; }
    friend std::ostream& operator<<(std::ostream& os, Point p) {
        return os << '(' << p.x << ", " << p.y << ')';
    }
};

// A rectangle in drawing coordinates: origin at the top-left, y growing downwards.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // The origin moves by d and the size shrinks by twice that, so the centre stays put. Nothing
    // is clamped: a width of 10 inset by 6 becomes -2, and a negative d grows the rectangle.
    Rect insetBy(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    Rect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
};

}  // namespace qv
