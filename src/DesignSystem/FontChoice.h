#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The weights views ask for. The values are the numeric font weights of CSS and Pango; any other
// value is a custom weight and is drawn as Regular.
enum class FontWeight : int {
    UltraLight = 100,
    Thin = 200,
    Light = 300,
    Regular = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
    Heavy = 800,
    Black = 900,
};

// The rules behind the app font, free of any toolkit: which family to use, which numeric weight a
// weight becomes, and how fonts are keyed in the cache.
struct FontChoice {
    FontChoice() = delete;

    static constexpr std::array<std::string_view, 3> familyPreference{
        "Die Grotesk", "Hanken Grotesk", "Helvetica Neue"};

    // The first preferred family that is installed, or none.
    template <typename IsInstalled>
    static std::optional<std::string> pickFamily(IsInstalled&& isInstalled) {
        for (std::string_view family : familyPreference) {
            if (isInstalled(family)) return std::string(family);
        }
        return std::nullopt;
    }

    // The numeric weight to draw with: Regular (400) for anything without an entry of its own.
    static int numericWeight(FontWeight weight);

    // "family|size|weight" with the size in its shortest round-trip form, always with a fraction
    // ("13.0", "10.5"), and the numeric weight ("400").
    static std::string cacheKey(std::string_view family, double size, FontWeight weight);

    // A measured width rounded up to a whole point.
    static double wholePoints(double width);
};

}  // namespace qv
