#include "DesignSystem/Motion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "Platform/Core/Text.h"

namespace qv {
namespace {

using text::appendNumber;

double bezierPoint(double t, double p1, double p2) {
    // B(t) for a curve from 0 to 1 with control values p1 and p2.
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2) {
    double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

}  // namespace

double CubicBezier::valueAt(double time) const {
    if (!(time > 0)) return 0;
    if (time >= 1) return 1;
    // Find the curve parameter whose x is the time: Newton steps first, bisection when they stall.
    double t = time;
    for (int i = 0; i < 8; ++i) {
        double error = bezierPoint(t, x1, x2) - time;
        if (std::abs(error) < 1e-7) return bezierPoint(t, y1, y2);
        double slope = bezierSlope(t, x1, x2);
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
    }
    double low = 0;
    double high = 1;
    t = time;
    for (int i = 0; i < 60 && high - low > 1e-9; ++i) {
        double x = bezierPoint(t, x1, x2);
        if (x < time) {
            low = t;
        } else {
            high = t;
        }
        t = (low + high) / 2;
    }
    return bezierPoint(t, y1, y2);
}

std::string CubicBezier::css() const {
    std::string out = "cubic-bezier(";
    appendNumber(out, x1);
    out += ",";
    appendNumber(out, y1);
    out += ",";
    appendNumber(out, x2);
    out += ",";
    appendNumber(out, y2);
    out += ")";
    return out;
}

unsigned TimedCurve::milliseconds() const {
    return static_cast<unsigned>(std::lround(std::max(0.0, duration) * 1000));
}

std::string TimedCurve::cssTransition(std::string_view property) const {
    // Appended piece by piece: GCC 12 misreads `" " + string` as an oversized copy.
    std::string out(property);
    out += ' ';
    out += std::to_string(milliseconds());
    out += "ms ";
    out += curve.css();
    return out;
}

double Spring::stiffness() const {
    double angular = 2 * std::numbers::pi / response;
    return angular * angular;
}

}  // namespace qv
