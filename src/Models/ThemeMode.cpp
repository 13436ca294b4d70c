/*
 * Maps theme modes to their text and back, using rawValue() as the single source for both
 * directions.
 */
#include "Models/ThemeMode.h"

namespace qv {

std::string_view rawValue(ThemeMode value) {
    switch (value) {
        case ThemeMode::System:
            return "System";
        case ThemeMode::Light:
            return "Light";
        case ThemeMode::Dark:
            return "Dark";
    }
    // Only a value that is no enumerator gets here.
    return {};
}

std::optional<ThemeMode> themeModeFromRawValue(std::string_view text) {
    for (ThemeMode value : kAllThemeModes) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace qv
