#pragma once

#include <optional>
#include <string_view>

namespace qv {

// Which console lines the inspector lists.
enum class ConsoleFilter { All, Logs, Warnings, Errors };

inline constexpr ConsoleFilter kAllConsoleFilters[] = {
    ConsoleFilter::All, ConsoleFilter::Logs, ConsoleFilter::Warnings, ConsoleFilter::Errors};

// The raw value is also the display title ("All", "Logs", "Warnings", "Errors").
std::string_view rawValue(ConsoleFilter filter);
std::optional<ConsoleFilter> consoleFilterFromRaw(std::string_view raw);

}  // namespace qv
