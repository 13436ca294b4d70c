/*
 * Records drawing calls as a list of elements and tracks the current point, which quadTo needs as
 * its start. Unused points of an element stay at zero, so comparing elements stays meaningful.
 */
#include "DesignSystem/DrawingPath.h"

namespace qv {

std::ostream& operator<<(std::ostream& os, const DrawingPath::Element& e) {
    switch (e.kind) {
        case DrawingPath::Element::Kind::Move:
            return os << "move " << e.to;
        case DrawingPath::Element::Kind::Line:
            return os << "line " << e.to;
        case DrawingPath::Element::Kind::Cubic:
            return os << "cubic " << e.c1 << ' ' << e.c2 << ' ' << e.to;
        case DrawingPath::Element::Kind::Close:
            return os << "close";
    }
    return os;
}

void DrawingPath::moveTo(Point p) {
    elements_.push_back({Element::Kind::Move, {}, {}, p});
    current_ = p;
    subpathStart_ = p;
}

void DrawingPath::lineTo(Point p) {
    elements_.push_back({Element::Kind::Line, {}, {}, p});
    current_ = p;
}

void DrawingPath::curveTo(Point c1, Point c2, Point to) {
    elements_.push_back({Element::Kind::Cubic, c1, c2, to});
    current_ = to;
}

void DrawingPath::quadTo(Point control, Point to) {
    const Point p0 = current_.value_or(Point{});
    // Each cubic control lies two thirds of the way from an end point to the quadratic control.
    // From (0, 0) with control (3, 0) to (3, 3), they are (2, 0) and (3, 1).
    curveTo(p0 + (2.0 / 3.0) * (control - p0), to + (2.0 / 3.0) * (control - to), to);
}

void DrawingPath::close() {
    elements_.push_back({Element::Kind::Close, {}, {}, {}});
    // Drawing continues from where the subpath began.
    current_ = subpathStart_;
}

}  // namespace qv
