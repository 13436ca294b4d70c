#pragma once

#include <ostream>

#include "DesignSystem/Geometry.h"

namespace qv {

// One drawing operation read from SVG path data, in the path data's own coordinates.
struct SVGOp {
    enum class Kind { Move, Line, Cubic, Quad, Close };
    Kind kind = Kind::Move;
    // Cubic: c1, c2, to. Quad: c1 is the control point. Move and line: only to.
    Point c1{};
    Point c2{};
    Point to{};

    static SVGOp move(Point p) { return {Kind::Move, {}, {}, p}; }
    static SVGOp line(Point p) { return {Kind::Line, {}, {}, p}; }
    static SVGOp cubic(Point c1, Point c2, Point to) { return {Kind::Cubic, c1, c2, to}; }
    static SVGOp quad(Point control, Point to) { return {Kind::Quad, control, {}, to}; }
    static SVGOp close() { return {Kind::Close, {}, {}, {}}; }

    bool operator==(const SVGOp&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const SVGOp& op) {
        switch (op.kind) {
            case Kind::Move:
                return os << "move " << op.to;
            case Kind::Line:
                return os << "line " << op.to;
            case Kind::Cubic:
                return os << "cubic " << op.c1 << ' ' << op.c2 << ' ' << op.to;
            case Kind::Quad:
                return os << "quad " << op.c1 << ' ' << op.to;
            case Kind::Close:
                return os << "close";
        }
        return os;
    }
};

}  // namespace qv
