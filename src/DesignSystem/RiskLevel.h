#pragma once

#include <optional>
#include <string_view>

#include "DesignSystem/Theme.h"

namespace qv {

// The risk grade of a staged change. Raw values are the texts the badge shows.
enum class RiskLevel { High, Medium, Low, Clean };

std::string_view rawValue(RiskLevel level);
// Exact match only: "No risks" is Clean, "no risks" and "Clean" are nothing.
std::optional<RiskLevel> riskLevelFromRawValue(std::string_view text);
// The symbol name the badge shows, in the icon map's vocabulary.
std::string_view symbolName(RiskLevel level);
// The colour a grade is drawn in, wherever it shows.
ThemeToken riskTint(RiskLevel level);

}  // namespace qv
