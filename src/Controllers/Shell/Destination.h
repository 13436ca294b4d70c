#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The five screens the main window can show below its top bar, in the order the top bar, the
// navigation popover and the command palette list them.
enum class Destination { CommandCenter, Sites, Agent, Preview, History };

inline constexpr std::array<Destination, 5> kAllDestinations{
    Destination::CommandCenter, Destination::Sites, Destination::Agent, Destination::Preview,
    Destination::History};

// The title; also the stored form under "shell.destination" and the destination's id.
std::string_view title(Destination destination);
// The label where space is tight (top bar buttons and selector).
std::string_view shortTitle(Destination destination);
// The symbol name, resolved to a themed icon by DesignSystem/SymbolMap.
std::string_view icon(Destination destination);
// The case whose title equals `text` exactly (letter case matters); none for anything else.
std::optional<Destination> destinationFromTitle(std::string_view text);

}  // namespace qv
