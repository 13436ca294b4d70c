#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Date.h"
#include "Platform/Core/Uuid.h"

namespace qv {

// One console line that a page reported. The text is page content, never our own word.
struct ConsoleLog {
    enum class Level { Log, Info, Warn, Error };

    Uuid id;
    Level level = Level::Log;
    std::string text;
    Date timestamp;  // when the application took the message in

    bool operator==(const ConsoleLog&) const = default;
};

std::string_view rawValue(ConsoleLog::Level level);
std::optional<ConsoleLog::Level> consoleLevelFromRaw(std::string_view raw);

}  // namespace qv
