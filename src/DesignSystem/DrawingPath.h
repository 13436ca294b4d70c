#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "DesignSystem/Geometry.h"

namespace qv {

// An outline made of straight lines and cubic curves, ready to hand to a 2D renderer. Quadratic
// curves are raised to cubics on the way in, since the renderers we use only draw cubics.
class DrawingPath {
public:
    struct Element {
        enum class Kind { Move, Line, Cubic, Close };
        Kind kind = Kind::Move;
        Point c1{};
        Point c2{};
        Point to{};

        bool operator==(const Element&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Element& e);
    };

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point to);
    // Raised to a cubic from the current point, or from the origin when the path has none yet.
    void quadTo(Point control, Point to);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    std::optional<Point> currentPoint() const { return current_; }
    bool empty() const { return elements_.empty(); }

private:
    std::vector<Element> elements_;
    std::optional<Point> current_;
    Point subpathStart_{};
};

}  // namespace qv
