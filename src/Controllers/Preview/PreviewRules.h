#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Controllers/Shared/ScreenGutter.h"

namespace qv {

class SettingsStore;

// The pane widths below which the desktop preset shrinks the page rather than reflowing it.
inline constexpr double kDesktopLayoutWidth = 900;

// How the desktop preset shows a page in a pane of `width` x `height`: laid out `layoutWidth`
// wide and drawn at `scale`, so a pane narrower than the desktop width shows the desktop layout
// shrunk to fit. The page's height is the pane's height divided by the scale.
struct DesktopCanvas {
    double layoutWidth = 0;
    double layoutHeight = 0;
    double scale = 1;

    bool operator==(const DesktopCanvas&) const = default;
};
DesktopCanvas desktopCanvas(double width, double height);

// The live address of the active site as the preview loads it: its configured live URL with
// "https://" put in front where no web scheme is given; none without a site or a usable address.
std::optional<std::string> previewLiveURL(const SettingsStore& settings);

// The prompt "Analyze with AI" leaves in the agent's composer.
std::string analyzePrompt(const std::optional<std::string>& address);

// Whether two web addresses share scheme, host and port (a missing port is the scheme's own).
// Texts that are no absolute web address never match.
bool sameOrigin(std::string_view a, std::string_view b);

}  // namespace qv
