#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Theme.h"
#include "Models/ConsoleLog.h"

namespace qv {

// How the inspector panels write and colour what the page reported.
namespace inspector_format {

// A console row shows at most this many characters; the record keeps the whole text.
inline constexpr std::size_t kConsoleRowCharacters = 2000;

// Plain digits, a blank and "B" up to 1024 bytes; above, the kibibytes with one decimal and a
// point in every locale ("1.5 KB"). There is no larger unit.
std::string byteString(std::int64_t bytes);

// The colour of a status code; none gives the secondary text colour.
ThemeToken statusTint(std::optional<std::int64_t> status);
// Plain digits, or a single ellipsis while the request has no status.
std::string statusText(std::optional<std::int64_t> status);

// The user's digit grouping ("12,345" or "12.345"); plain digits where the locale is unknown.
std::string groupedInteger(std::int64_t value);
// "<grouped>ms", without a blank.
std::string durationText(std::int64_t milliseconds);
// "<grouped> <unit>", or a single em dash while the figure is absent.
std::string metricText(std::optional<std::int64_t> value, std::string_view unit);

// The two lines of a request row: the path (empty for a bare origin) over the host. A text that
// is no URL shows whole on both lines; one without a host shows whole on the lower line.
struct PathAndHost {
    std::string path;
    std::string host;
    bool operator==(const PathAndHost&) const = default;
};
PathAndHost pathAndHost(std::string_view url);

// The text of a console row: whole up to the cap, else cut there with "…" added. Never splits a
// character.
std::string consoleRowText(std::string_view text);

std::string_view consoleSymbol(ConsoleLog::Level level);
ThemeToken consoleTint(ConsoleLog::Level level);

}  // namespace inspector_format

}  // namespace qv
