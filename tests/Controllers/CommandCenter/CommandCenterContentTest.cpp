/*
 * Checks the texts, tiles and grid sizes of the command center page, mostly as tables of inputs
 * and expected values. The content functions build greetings, tiles, badges and commit lines from
 * plain arguments, and the layout functions map a width to padding and column counts. Padding and
 * columns are tied together: a grid sees only the padded width and must still reach the counts
 * chosen for the page.
 */
#include "Controllers/CommandCenter/CommandCenterContent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Controllers/CommandCenter/CommandCenterLayout.h"
#include "Providers/ProviderRegistry.h"

namespace qv {

// Morning covers hours 5 to 11 and afternoon 12 to 17; the hours before and after count as
// evening, so 4 does too.
TEST(CommandCenterContentTest, GreetingFollowsTheHour) {
    struct Case {
        int hour;
        const char* expected;
    } cases[] = {
        {0, "Good evening"},    {4, "Good evening"},    {5, "Good morning"},  {11, "Good morning"},
        {12, "Good afternoon"}, {17, "Good afternoon"}, {18, "Good evening"}, {23, "Good evening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(command_center_content::greeting(c.hour), c.expected);
    }
}

// The padding is 2.4 percent of the width, held between 20 and 36: 900 gives 21.6, 500 would give
// 12 and is raised, 2000 would give 48 and is cut. Negative and not-a-number widths take the lower
// bound.
TEST(CommandCenterContentTest, PagePaddingIsClampedShareOfTheWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width;
        double padding;
    } cases[] = {
        {500, 20}, {900, 21.6}, {1000, 24}, {2000, 36}, {0, 20}, {-300, 20}, {nan, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(command_center_layout::pagePadding(c.width), c.padding);
    }
}

TEST(CommandCenterContentTest, ColumnCountsSwitchAtTheirBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rows come in pairs around the bounds 380, 480, 560, 760 and 840, where the bound itself
    // belongs to the wider layout. A negative or not-a-number width gets one column in each grid.
    struct Case {
        double width;
        CommandCenterColumns columns;  // stats, quick actions, suggestions
    } cases[] = {
        {nan, {1, 1, 1}}, {-10, {1, 1, 1}}, {379, {1, 1, 1}},  {380, {1, 2, 1}}, {479, {1, 2, 1}},
        {480, {1, 2, 2}}, {559, {1, 2, 2}}, {560, {2, 3, 2}},  {759, {2, 3, 2}}, {760, {2, 5, 2}},
        {839, {2, 5, 2}}, {840, {4, 5, 4}}, {1440, {4, 5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(command_center_layout::columns(c.width), c.columns);
    }
}

TEST(CommandCenterContentTest, GridsFindThePageCountsFromTheirOwnWidth) {
    // A grid knows only the width it is given, which is the page minus its rounded padding.
    for (int width = 0; width <= 2400; ++width) {
        // A page of 560 has padding 20 on both sides, so its grids get 520 and must still report
        // the columns for 560. Trying each whole width catches a one-point slip from rounding near
        // a bound.
        const int content = width - 2 * command_center_layout::pagePaddingPoints(width);
        ASSERT_EQ(command_center_layout::columnsForContentWidth(content),
                  command_center_layout::columns(width))
            << "page width " << width;
    }
}

TEST(CommandCenterContentTest, SessionCostTileSwitchesFormAtZero) {
    // The form depends on the cost being zero, not on how it prints: 0.0004 still shows as $0.000
    // without a caption. Amounts are rounded to three decimals, so 1.23456 becomes 1.235.
    struct Case {
        double cost;
        const char* value;
        bool compact;
        bool caption;
    } cases[] = {
        {0, "Cost tracking unavailable", true, true},
        {0.0004, "$0.000", false, false},
        {0.012, "$0.012", false, false},
        {1.23456, "$1.235", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cost);
        StatTileModel tile = command_center_content::sessionCostTile(c.cost);
        EXPECT_EQ(tile.value, c.value);
        EXPECT_EQ(tile.compact, c.compact);
        EXPECT_EQ(tile.caption.has_value(), c.caption);
        if (c.caption) {
            EXPECT_EQ(*tile.caption, "Appears after reported token usage");
        }
    }
}

TEST(CommandCenterContentTest, ProviderTileNamesRoutingButKeepsTheChosenMark) {
    // Expected name and icon are read from the registry, so the rows hold when its texts change.
    const ProviderInfo openai = *provider_registry::info("openai");
    // Routing replaces the value by Auto and adds a caption with the strategy, while icon and
    // brand still follow the chosen provider. With routing off the strategy leaves no trace. An
    // unknown id gets cpu.fill and no brand, and a dash as its value unless routing is on.
    struct Case {
        const char* name;
        const char* providerID;
        bool smartRouting;
        RoutingStrategy strategy;
        std::string value;
        std::string icon;
        std::optional<BrandMarkID> brand;
        std::optional<std::string> caption;
    } cases[] = {
        {"chosen provider", "openai", false, RoutingStrategy::Code, openai.displayName, openai.icon,
         BrandMarkID::Openai, std::nullopt},
        {"quality routing", "openai", true, RoutingStrategy::Quality, "Auto", openai.icon,
         BrandMarkID::Openai, "Auto-routing \u00b7 Quality"},
        {"unknown id", "no-such-provider", false, RoutingStrategy::Code, "\u2014", "cpu.fill",
         std::nullopt, std::nullopt},
        {"unknown id routed", "no-such-provider", true, RoutingStrategy::Budget, "Auto", "cpu.fill",
         std::nullopt, "Auto-routing \u00b7 Budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatTileModel tile =
            command_center_content::providerTile(c.providerID, c.smartRouting, c.strategy);
        EXPECT_EQ(tile.title, "AI Provider");
        EXPECT_EQ(tile.value, c.value);
        EXPECT_EQ(tile.systemImage, c.icon);
        EXPECT_EQ(tile.brandID, c.brand);
        EXPECT_EQ(tile.caption, c.caption);
        EXPECT_TRUE(tile.compact);
    }
}

TEST(CommandCenterContentTest, StatTilesComeInOrder) {
    // The first two arguments, 3 and 2, come back as the texts of the first two tiles; the last
    // one is the session cost.
    auto tiles =
        command_center_content::statTiles(3, 2, "anthropic", false, RoutingStrategy::Code, 0);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].title, "Connected Sites");
    EXPECT_EQ(tiles[0].value, "3");
    EXPECT_EQ(tiles[1].title, "Changes Staged");
    EXPECT_EQ(tiles[1].value, "2");
    EXPECT_EQ(tiles[2].brandID, BrandMarkID::Anthropic);
    EXPECT_EQ(tiles[3].title, "Session Cost");
}

TEST(CommandCenterContentTest, DeploymentBadgeNamesTheHost) {
    struct Case {
        DeploymentType type;
        DeploymentBadge badge;
    } cases[] = {
        {DeploymentType::CloudflarePages, {"Cloudflare Pages", "cloud.fill"}},
        {DeploymentType::Vercel, {"Vercel", "triangle.fill"}},
        {DeploymentType::Netlify, {"Netlify", "network"}},
        {DeploymentType::GithubPages, {"GitHub Pages", "book.pages"}},
        {DeploymentType::SshFtp, {"SSH/SFTP", "terminal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.badge.text));
        EXPECT_EQ(command_center_content::deploymentBadge(c.type), c.badge);
    }
}

TEST(CommandCenterContentTest, CommitFirstLineSkipsEmptyLines) {
    // A CRLF counts as one line end, so no carriage return stays on the picked line. A message
    // made of nothing but line breaks comes back whole.
    struct Case {
        const char* message;
        const char* firstLine;
    } cases[] = {
        {"Fix the footer", "Fix the footer"},
        {"\n\nThird line wins\nfourth", "Third line wins"},
        {"Windows line\r\n\r\nbody", "Windows line"},
        {"\r\n\r\nAfter CRLF", "After CRLF"},
        {"", ""},
        {"\n\n", "\n\n"},  // nothing to pick: shown as it came
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(command_center_content::commitFirstLine(c.message), c.firstLine);
    }
}

TEST(CommandCenterContentTest, CommitBylineAndShortSha) {
    using namespace std::chrono;
    // A fixed moment is passed as now, so the relative time does not depend on the clock.
    const Date now = Date(sys_days(2024y / June / 15) + hours(12));
    CommitEntry commit{"0123456789abcdef", "Fix", "Grace Hopper", now - hours(3)};
    EXPECT_EQ(command_center_content::commitByline(commit, now), "Grace Hopper \u00b7 3 hours ago");
    EXPECT_EQ(command_center_content::shortSha(commit.sha), "0123456");
    EXPECT_EQ(command_center_content::shortSha("abc"), "abc");
    // An id that is not plain ASCII is cut between characters, never inside one.
    EXPECT_EQ(command_center_content::shortSha("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
              "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
}

}  // namespace qv
