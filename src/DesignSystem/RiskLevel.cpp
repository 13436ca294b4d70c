/*
 * Maps each risk grade to its badge text, symbol name and theme colour, and badge text back to its
 * grade. The reverse lookup compares against rawValue, so rewording a label also changes which
 * text is recognised.
 */
#include "DesignSystem/RiskLevel.h"

namespace qv {

std::string_view rawValue(RiskLevel level) {
    switch (level) {
        case RiskLevel::High:
            return "High risk";
        case RiskLevel::Medium:
            return "Medium risk";
        case RiskLevel::Low:
            return "Low risk";
        case RiskLevel::Clean:
            return "No risks";
    }
    // Reached only by a value that is none of the enumerators; without a default case, compilers
    // can warn when a new grade is not handled.
    return "";
}

std::optional<RiskLevel> riskLevelFromRawValue(std::string_view text) {
    // A new grade must be added here too, or its text would never be read back.
    for (auto level : {RiskLevel::High, RiskLevel::Medium, RiskLevel::Low, RiskLevel::Clean}) {
        if (rawValue(level) == text) return level;
    }
    return std::nullopt;
}

std::string_view symbolName(RiskLevel level) {
    switch (level) {
        case RiskLevel::High:
            return "exclamationmark.octagon.fill";
        case RiskLevel::Medium:
            return "exclamationmark.triangle.fill";
        case RiskLevel::Low:
            return "info.circle.fill";
        case RiskLevel::Clean:
            return "checkmark.shield.fill";
    }
    return "";
}

ThemeToken riskTint(RiskLevel level) {
    switch (level) {
        case RiskLevel::High:
            return Theme::danger;
        case RiskLevel::Medium:
            return Theme::warning;
        case RiskLevel::Low:
            return Theme::info;
        case RiskLevel::Clean:
            return Theme::success;
    }
    return Theme::info;
}

}  // namespace qv
