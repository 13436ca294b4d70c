#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/CommandCenter/StatTileModel.h"
#include "Controllers/Shell/Commands.h"
#include "DesignSystem/Theme.h"
#include "Models/CommitEntry.h"
#include "Models/DeploymentType.h"
#include "Models/RoutingStrategy.h"
#include "Platform/Core/Date.h"

namespace qv {

// A ready-made request for the agent: the card shows `title`, the agent gets `prompt`.
struct DashboardSuggestion {
    std::string_view title;
    std::string_view prompt;
    std::string_view icon;
};

inline constexpr std::array<DashboardSuggestion, 4> kDashboardSuggestions{{
    {"Optimize for SEO", "Audit my site's meta tags and headings, then improve SEO.",
     "magnifyingglass"},
    {"Refresh the hero", "Improve the hero section copy and call-to-action.", "wand.and.stars"},
    {"Fix accessibility", "Find and fix accessibility issues (alt text, contrast, labels).",
     "accessibility"},
    {"Add a project", "Add a new project entry to the portfolio section.", "square.stack.3d.up"},
}};

// A quick action's card. It names the window command it runs, with the destination's title for
// `commands::kDestination`; New Chat names none of the window's, as the dashboard starts that chat
// itself and shows the Agent only once the chat began.
struct QuickActionCard {
    std::string_view command;
    std::string_view argument;
    std::string_view title;
    std::string_view subtitle;
    std::string_view systemImage;
    ThemeToken tint;
};

inline constexpr std::array<QuickActionCard, 5> kQuickActionCards{{
    {"", "", "New Chat", "Talk to the agent", "bubble.left.fill", Theme::accent},
    // Only switches screens: the add-site sheet is the Sites screen's own business.
    {commands::kDestination, "Sites", "Add Site", "Connect a repo", "plus.circle.fill",
     Theme::accentDeep},
    {commands::kOpenInVSCode, "", "Open in VS Code", "Edit locally",
     "chevron.left.forwardslash.chevron.right", Theme::success},
    {commands::kDestination, "Preview", "Preview", "See the live site", "eye.fill", Theme::warning},
    {commands::kDebugCurrentSite, "", "Debug & Fix", "Export to any agent", "ladybug.fill",
     Theme::danger},
}};

// The window command a card runs; none for New Chat, an action of the dashboard's own.
inline std::optional<commands::Invocation> commandOf(const QuickActionCard& card) {
    if (card.command.empty()) return std::nullopt;
    if (card.argument.empty()) return commands::plain(card.command);
    return commands::Invocation{card.command, std::string(card.argument)};
}

// The header's badge for where a site is hosted.
struct DeploymentBadge {
    std::string_view text;
    std::string_view systemImage;

    bool operator==(const DeploymentBadge&) const = default;
};

// The texts and figures of the dashboard, worked out from plain values.
namespace command_center_content {

// The salutation for an hour of the local day (0 to 23).
std::string_view greeting(int hour);
DeploymentBadge deploymentBadge(DeploymentType deployment);

// A dollar sign and three decimals, whatever the process locale says.
std::string formatSessionCost(double costUSD);

StatTileModel providerTile(std::string_view providerID, bool smartRouting,
                           RoutingStrategy strategy);
StatTileModel sessionCostTile(double costUSD);
// The four tiles in order: sites, staged changes, provider, session cost.
std::vector<StatTileModel> statTiles(std::size_t siteCount, std::size_t stagedCount,
                                     std::string_view providerID, bool smartRouting,
                                     RoutingStrategy strategy, double costUSD);

// The first non-empty line of a commit message; a message without one is returned as it is.
std::string commitFirstLine(std::string_view message);
// The author, " · " and how long ago the commit was made.
std::string commitByline(const CommitEntry& commit, Date now);
// The first seven characters of the commit's id.
std::string shortSha(std::string_view sha);

}  // namespace command_center_content

}  // namespace qv
