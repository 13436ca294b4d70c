#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/CommandCenter/StatTileModel.h"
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

enum class QuickAction { NewChat, AddSite, OpenInVSCode, Preview, DebugAndFix };

struct QuickActionCard {
    QuickAction action;
    std::string_view title;
    std::string_view subtitle;
    std::string_view systemImage;
    ThemeToken tint;
};

inline constexpr std::array<QuickActionCard, 5> kQuickActionCards{{
    {QuickAction::NewChat, "New Chat", "Talk to the agent", "bubble.left.fill", Theme::accent},
    {QuickAction::AddSite, "Add Site", "Connect a repo", "plus.circle.fill", Theme::accentDeep},
    {QuickAction::OpenInVSCode, "Open in VS Code", "Edit locally",
     "chevron.left.forwardslash.chevron.right", Theme::success},
    {QuickAction::Preview, "Preview", "See the live site", "eye.fill", Theme::warning},
    {QuickAction::DebugAndFix, "Debug & Fix", "Export to any agent", "ladybug.fill", Theme::danger},
}};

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
