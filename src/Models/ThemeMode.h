#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The raw value is both the stored value and the label shown in pickers.
enum class ThemeMode {
    System,
    Light,
    Dark,
};

// Every case in the order used for choosing.
inline constexpr std::array kAllThemeModes{
    ThemeMode::System,
    ThemeMode::Light,
    ThemeMode::Dark,
};

std::string_view rawValue(ThemeMode value);

// Matches the raw value exactly, case included.
std::optional<ThemeMode> themeModeFromRawValue(std::string_view text);

}  // namespace qv
