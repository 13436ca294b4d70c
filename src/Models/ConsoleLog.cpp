/*
 * Names the console levels and reads those names back by exact match, giving nullopt for a text
 * such as "warning" or "Warn".
 */
#include "Models/ConsoleLog.h"

namespace qv {

std::string_view rawValue(ConsoleLog::Level level) {
    switch (level) {
        case ConsoleLog::Level::Log:
            return "log";
        case ConsoleLog::Level::Info:
            return "info";
        case ConsoleLog::Level::Warn:
            return "warn";
        case ConsoleLog::Level::Error:
            return "error";
    }
    return "log";
}

std::optional<ConsoleLog::Level> consoleLevelFromRaw(std::string_view raw) {
    // A new level must be added to this list as well as to the switch, or its name is not
    // recognised.
    for (ConsoleLog::Level level : {ConsoleLog::Level::Log, ConsoleLog::Level::Info,
                                    ConsoleLog::Level::Warn, ConsoleLog::Level::Error}) {
        if (rawValue(level) == raw) return level;
    }
    return std::nullopt;
}

}  // namespace qv
