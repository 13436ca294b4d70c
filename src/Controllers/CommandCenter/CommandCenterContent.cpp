/*
 * Turns plain values such as counts, a cost, a provider id or a commit into the texts, symbols and
 * tints of the command center. statTiles assembles four tiles in a fixed order and leaves the last
 * two to providerTile and sessionCostTile, which words a positive amount through
 * formatSessionCost. The functions share no state; the hour and the current time come in as
 * arguments.
 */
#include "Controllers/CommandCenter/CommandCenterContent.h"

#include <charconv>

#include "Controllers/RelativeAge.h"
#include "Platform/Core/Text.h"
#include "Providers/ProviderRegistry.h"

namespace qv::command_center_content {

std::string_view greeting(int hour) {
    if (hour >= 5 && hour <= 11) return "Good morning";
    if (hour >= 12 && hour <= 17) return "Good afternoon";
    // Covers 18 to 23 and 0 to 4, and any number that is not an hour.
    return "Good evening";
}

DeploymentBadge deploymentBadge(DeploymentType deployment) {
    switch (deployment) {
        case DeploymentType::CloudflarePages:
            return {"Cloudflare Pages", "cloud.fill"};
        case DeploymentType::Vercel:
            return {"Vercel", "triangle.fill"};
        case DeploymentType::Netlify:
            return {"Netlify", "network"};
        case DeploymentType::GithubPages:
            return {"GitHub Pages", "book.pages"};
        case DeploymentType::SshFtp:
            return {"SSH/SFTP", "terminal"};
    }
    // A value outside the five cases shows as GitHub Pages.
    return {"GitHub Pages", "book.pages"};
}

std::string formatSessionCost(double costUSD) {
    // GTK switches the C library to the user's locale, where printf would write "0,012".
    char buffer[64];
    // Rounds to three decimals: 0.0126 gives $0.013 and 0.0004 gives $0.000. to_chars writes no
    // terminating zero, so end marks where the text stops. A number too long for the buffer sets
    // ec and falls back to $0.000.
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, costUSD, std::chars_format::fixed, 3);
    if (ec != std::errc{}) return "$0.000";
    return "$" + std::string(buffer, end);
}

StatTileModel providerTile(std::string_view providerID, bool smartRouting,
                           RoutingStrategy strategy) {
    // Looked up even with smart routing on, since the symbol still needs it; without info the
    // symbol is cpu.fill and the name, unless it is Auto, a dash.
    const std::optional<ProviderInfo> info = provider_registry::info(providerID);
    StatTileModel tile;
    tile.title = "AI Provider";
    // Smart routing changes the name only: the mark and symbol stay those of the chosen provider.
    tile.value = smartRouting ? "Auto" : info ? info->displayName : "\u2014";
    tile.systemImage = info ? info->icon : "cpu.fill";
    tile.tint = Theme::accentDeep;
    tile.brandID = brandMarkIDFrom(providerID);
    tile.compact = true;
    if (smartRouting) tile.caption = "Auto-routing \u00b7 " + std::string(rawValue(strategy));
    return tile;
}

StatTileModel sessionCostTile(double costUSD) {
    StatTileModel tile;
    tile.title = "Session Cost";
    tile.value = costUSD > 0 ? formatSessionCost(costUSD) : "Cost tracking unavailable";
    tile.systemImage = "dollarsign.circle.fill";
    tile.tint = Theme::success;
    tile.compact = costUSD == 0;
    if (costUSD == 0) tile.caption = "Appears after reported token usage";
    return tile;
}

std::vector<StatTileModel> statTiles(std::size_t siteCount, std::size_t stagedCount,
                                     std::string_view providerID, bool smartRouting,
                                     RoutingStrategy strategy, double costUSD) {
    // The first two are filled in place and the others appended, so the order is sites, staged,
    // provider, cost.
    std::vector<StatTileModel> tiles(2);
    tiles[0].title = "Connected Sites";
    tiles[0].value = std::to_string(siteCount);
    tiles[0].systemImage = "folder.fill";
    tiles[0].tint = Theme::accent;
    tiles[1].title = "Changes Staged";
    tiles[1].value = std::to_string(stagedCount);
    tiles[1].systemImage = "tray.full.fill";
    tiles[1].tint = Theme::warning;
    tiles.push_back(providerTile(providerID, smartRouting, strategy));
    tiles.push_back(sessionCostTile(costUSD));
    return tiles;
}

std::string commitFirstLine(std::string_view message) {
    for (std::string& line : text::splitLines(message)) {
        if (!line.empty()) return std::move(line);
    }
    // No line has text, so the message goes back as it is and an empty one stays empty.
    return std::string(message);
}

std::string commitByline(const CommitEntry& commit, Date now) {
    return commit.author + " \u00b7 " + relativeAge(commit.date, now);
}

std::string shortSha(std::string_view sha) { return text::graphemePrefix(sha, 7); }

}  // namespace qv::command_center_content
