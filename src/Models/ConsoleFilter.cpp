/*
 * Converts console filters to their titles and back; the lookup walks kAllConsoleFilters through
 * rawValue(), so a filter left out of that list cannot be read back.
 */
#include "Models/ConsoleFilter.h"

namespace qv {

std::string_view rawValue(ConsoleFilter filter) {
    switch (filter) {
        case ConsoleFilter::All:
            return "All";
        case ConsoleFilter::Logs:
            return "Logs";
        case ConsoleFilter::Warnings:
            return "Warnings";
        case ConsoleFilter::Errors:
            return "Errors";
    }
    // A value outside the enumerators reads as All.
    return "All";
}

std::optional<ConsoleFilter> consoleFilterFromRaw(std::string_view raw) {
    for (auto filter : kAllConsoleFilters) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

}  // namespace qv
