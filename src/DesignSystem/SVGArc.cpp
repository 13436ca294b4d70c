/*
 * Turns an SVG arc given by its end points into cubic curves by first finding the ellipse's centre
 * and angles. The ends are moved into a frame centred on their midpoint and turned by -phi, where
 * the centre is solved for. Start angle and signed turn follow, and the turn is cut into equal
 * steps mapped back from the unit circle.
 */
#include "DesignSystem/SVGArc.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

double clampedAcos(double v) {
    // Rounding can push a cosine just past 1 or -1, where acos gives NaN; a NaN from a zero-length
    // vector counts as angle 0.
    if (std::isnan(v) || v > 1) v = 1;
    if (v < -1) v = -1;
    return std::acos(v);
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::vector<CubicSegment> arcs(Point from, Point to, double rx, double ry, double phi, bool large,
                               bool sweep) {
    if (rx == 0 || ry == 0) return {{from, to, to}};
    if (from == to) return {};
    if (!finite(from) || !finite(to) || !std::isfinite(rx) || !std::isfinite(ry) ||
        !std::isfinite(phi)) {
        return {{from, to, to}};
    }

    const double pi = std::numbers::pi;
    const double angle = phi * pi / 180;
    const double cosPhi = std::cos(angle);
    const double sinPhi = std::sin(angle);
    const double dx = (from.x - to.x) / 2;
    const double dy = (from.y - to.y) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;

    rx = std::abs(rx);
    ry = std::abs(ry);
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // Radii too small to span the ends grow until they just do: ends 4 apart with radius 1 give
    // lambda 4 and radius 2.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }

    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    // After that scaling num should be zero but may round below it, so it is floored before the
    // root.
    double k = std::sqrt(std::max(0.0, num / den));
    if (std::isnan(k)) k = 0;
    // Two centres fit the same ends and radii; the flags choose the side. From (1,0) to (0,1) with
    // radius 1, sweep alone gives centre (0,0), neither flag gives (1,1).
    if (large == sweep) k = -k;

    const double cxp = k * rx * y1p / ry;
    const double cyp = -k * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;

    const Point u{(x1p - cxp) / rx, (y1p - cyp) / ry};
    const Point v{(-x1p - cxp) / rx, (-y1p - cyp) / ry};
    const double lenU = std::hypot(u.x, u.y);
    const double lenV = std::hypot(v.x, v.y);

    double theta1 = clampedAcos(u.x / lenU);
    if (u.y < 0) theta1 = -theta1;
    double delta = clampedAcos((u.x * v.x + u.y * v.y) / (lenU * lenV));
    if (u.x * v.y - u.y * v.x < 0) delta = -delta;
    // The angle so far is the shorter way round; a full turn is added or taken off to match sweep,
    // so -π/2 becomes 3π/2.
    if (sweep && delta < 0) delta += 2 * pi;
    if (!sweep && delta > 0) delta -= 2 * pi;

    // |delta| is at most 2π here, so this is 1 to 4; the clamp only guards the conversion.
    const double quarters = std::ceil(std::abs(delta) / (pi / 2));
    const int n = std::clamp(static_cast<int>(std::isfinite(quarters) ? quarters : 1.0), 1, 4);
    const double step = delta / n;
    // Control point distance along the tangent on the unit circle, about 0.552 for a quarter turn;
    // a zero step gives 0/0, reset below.
    double t = (8.0 / 3.0) * std::pow(std::sin(step / 4), 2) / std::sin(step / 2);
    if (!std::isfinite(t)) t = 0;

    auto map = [&](double ux, double uy) {
        const double x = ux * rx;
        const double y = uy * ry;
        return Point{cosPhi * x - sinPhi * y + cx, sinPhi * x + cosPhi * y + cy};
    };

    std::vector<CubicSegment> segments;
    segments.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = theta1 + i * step;
        const double b = a + step;
        segments.push_back({map(std::cos(a) - t * std::sin(a), std::sin(a) + t * std::cos(a)),
                            map(std::cos(b) + t * std::sin(b), std::sin(b) - t * std::cos(b)),
                            map(std::cos(b), std::sin(b))});
        const auto& s = segments.back();
        // Radii at the edge of the double range can overflow the centre; draw the chord instead.
        if (!finite(s.c1) || !finite(s.c2) || !finite(s.to)) return {{from, to, to}};
    }
    return segments;
}

}  // namespace qv
