#pragma once

#include <optional>

namespace qv {

// The width available to the top bar and what the design system derives from it.
struct TopBarMetrics {
    // Width classes, wider first: a smaller raw value is a wider class, and the built-in enum
    // comparisons order them that way.
    enum class Density { Spacious = 0, Standard = 1, Reduced = 2, Tight = 3, Minimal = 4 };

    double width = 0;  // points

    static constexpr double spaciousWidth = 1440;
    static constexpr double standardWidth = 1200;
    static constexpr double reducedWidth = 1024;
    static constexpr double tightWidth = 800;

    // Each bound is inclusive; a width below all of them, or not a number, is Minimal.
    Density density() const;
    // 68 points from 800 up, else 58.
    double height() const;
    // Only the widest class shows the wordmark beside the app mark.
    bool showsWordmark() const;

    static std::optional<Density> densityFromRaw(int raw);

    bool operator==(const TopBarMetrics&) const = default;
};

}  // namespace qv
