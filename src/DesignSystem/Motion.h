#pragma once

#include <string>
#include <string_view>

namespace qv {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with two control points, as CSS writes it.
struct CubicBezier {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    // The eased progress at a time fraction; inputs outside 0..1 are clamped.
    double valueAt(double time) const;
    // "cubic-bezier(0.2,0.8,0.2,1)".
    std::string css() const;

    constexpr bool operator==(const CubicBezier&) const = default;
};

namespace curves {
inline constexpr CubicBezier kLinear{0.0, 0.0, 1.0, 1.0};
inline constexpr CubicBezier kEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicBezier kEaseInOut{0.42, 0.0, 0.58, 1.0};
// Fast start that settles softly; shared by every chrome animation.
inline constexpr CubicBezier kChrome{0.2, 0.8, 0.2, 1.0};
}  // namespace curves

// An eased animation of a fixed duration.
struct TimedCurve {
    CubicBezier curve;
    double duration = 0;  // seconds

    unsigned milliseconds() const;
    // "opacity 150ms cubic-bezier(0.2,0.8,0.2,1)", for CSS transitions.
    std::string cssTransition(std::string_view property) const;

    constexpr bool operator==(const TimedCurve&) const = default;
};

// A spring given by its response (the period of the undamped oscillation, in seconds) and the
// fraction of critical damping; mass is 1.
struct Spring {
    double response = 0.5;
    double dampingFraction = 0.825;
    double blendDuration = 0;

    // (2π / response)², the stiffness a physical spring of mass 1 needs for that period.
    double stiffness() const;

    constexpr bool operator==(const Spring&) const = default;
};

// The general animations every screen shares.
struct Motion {
    Motion() = delete;
    static constexpr Spring snappy{0.3, 0.74, 0};
    static constexpr Spring smooth{0.45, 0.82, 0};
    static constexpr TimedCurve gentle{curves::kEaseOut, 0.28};

    // The entrance of a view that fades and rises into place.
    static constexpr Spring appear{0.5, 0.82, 0};
    static constexpr double appearScale = 0.97;
    static constexpr double appearOffsetY = 6;

    // A view breathing while a condition holds: repeats forever, reversing each time.
    static constexpr TimedCurve pulse{curves::kEaseInOut, 0.9};
    static constexpr double pulseScale = 1.05;
};

}  // namespace qv
