/*
 * Holds the preview's rules as free functions that keep no state: how a page is scaled into the
 * pane, which address is loaded, what the agent is asked, and whether two addresses share an
 * origin.
 */
#include "Controllers/Preview/PreviewRules.h"

#include <algorithm>

#include "Platform/Core/Text.h"
#include "Platform/Core/Url.h"
#include "Services/Settings/SettingsStore.h"
#include "Services/Settings/SettingsStoreOperations.h"

namespace qv {
namespace {

struct Origin {
    std::string scheme;
    std::string host;
    int port = -1;

    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(std::string_view text) {
    const auto parts = parseUrl(text);
    if (!parts) return std::nullopt;
    Origin origin;
    if (!parts->scheme.empty() && !parts->host.empty()) {
        origin.scheme = text::toLower(parts->scheme);
        origin.host = text::toLower(parts->host);
        origin.port = parts->port;
    }
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    if (origin.port < 0) origin.port = origin.scheme == "https" ? 443 : 80;
    return origin;
}

}  // namespace

DesktopCanvas desktopCanvas(double width, double height) {
    // The floor of 1 keeps the scale above zero, so the division below stays finite for a pane
    // that has no size yet.
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    // A 450 x 600 pane gives a layout 900 wide, scale 0.5 and height 1200; a pane of 900 or wider
    // keeps scale 1.
    const double layoutWidth = std::max(w, kDesktopLayoutWidth);
    const double scale = w / layoutWidth;
    return DesktopCanvas{layoutWidth, h / scale, scale};
}

std::optional<std::string> previewLiveURL(const SettingsStore& settings) {
    const std::optional<SiteWorkspace> site = settings_store_operations::activeWorkspace(settings);
    if (!site) return std::nullopt;
    const std::string configured = site->configuredLiveURL();
    if (configured.empty()) return std::nullopt;
    return SiteWorkspace::normalizedLiveURL(configured);
}

std::string analyzePrompt(const std::optional<std::string>& address) {
    return "Look at my live site at " + address.value_or("the preview") +
           " using your browser tools (browser_look, and\n"
           "browser_screenshot if you can see images). Analyze the design, content, SEO,\n"
           "accessibility, and performance. Tell me the 3-5 most impactful improvements,\n"
           "ranked. Don't change anything yet \u2014 just report.";
}

bool sameOrigin(std::string_view a, std::string_view b) {
    const auto left = originOf(a);
    const auto right = originOf(b);
    // Both must hold a value first, because two empty optionals would compare equal.
    return left && right && *left == *right;
}

}  // namespace qv
