/*
 * Checks how a site's accent colour is chosen: a stored hex value wins when it parses, otherwise
 * the site's name picks an entry of a ten-colour palette. Expected fallbacks go through
 * paletteIndex instead of fixed colours, so the tests hold whichever slot a name lands in.
 */
#include "DesignSystem/SiteAccent.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

AdaptiveColor same(Color c) { return AdaptiveColor{c, c}; }

// Dereferences the parsed colour unchecked, which relies on the palette entries being valid hex,
// as the first test verifies.
AdaptiveColor paletteColor(std::string_view name) {
    return same(*Color::fromHex(SiteAccent::accentPalette[SiteAccent::paletteIndex(name)]));
}

TEST(SiteAccent, PaletteEntriesAreValidAndInOrder) {
    ASSERT_EQ(SiteAccent::accentPalette.size(), 10u);
    EXPECT_EQ(SiteAccent::accentPalette[0], "#33B8C7");
    EXPECT_EQ(SiteAccent::accentPalette[9], "#AC8E68");
    for (std::string_view hex : SiteAccent::accentPalette) {
        EXPECT_TRUE(Color::fromHex(hex).has_value()) << hex;
    }
}

TEST(SiteAccent, StoredColourWinsWhenValid) {
    EXPECT_EQ(SiteAccent::color("Blog", std::string("#FF0000")), same(Color::rgb(0xFF0000)));
    // Surrounding spaces and lower case are accepted, and the last two of eight digits are the
    // alpha: hex 80 is 128, hence 128/255.
    EXPECT_EQ(SiteAccent::color("Blog", std::string(" ff000080 ")),
              same(Color::rgb(0xFF0000, 128.0 / 255.0)));
}

TEST(SiteAccent, MissingOrInvalidStoredColourFallsBackToThePalette) {
    struct Case {
        const char* name;
        std::optional<std::string> accentHex;
    };
    const Case kCases[] = {
        {"Blog", std::nullopt},
        {"Blog", std::string("")},
        {"Blog", std::string("##FF0000")},
        {"Blog", std::string("red")},
        {"", std::nullopt},  // the empty name hashes like any other text
        {"Portfolio – 2026", std::string("#12345")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SiteAccent::color(c.name, c.accentHex), paletteColor(c.name));
    }
}

TEST(SiteAccent, SiteRecordUsesItsNameAndStoredAccent) {
    SiteWorkspace site;
    site.name = "Docs";
    EXPECT_EQ(SiteAccent::accentColor(site), paletteColor("Docs"));
    site.accentHex = "#0A0B0C";
    EXPECT_EQ(SiteAccent::accentColor(site), same(Color::rgb(0x0A0B0C)));
    // Five digits do not parse, so the name decides again although a value is stored.
    site.accentHex = "#0A0B0";
    EXPECT_EQ(SiteAccent::accentColor(site), paletteColor("Docs"));
}

TEST(SiteAccent, OneColourPerNameDuringARun) {
    EXPECT_EQ(SiteAccent::color("Docs", std::nullopt), SiteAccent::color("Docs", std::nullopt));
    EXPECT_LT(SiteAccent::paletteIndex("Docs"), 10u);
    // Over many names every palette slot is used, so the index is not stuck on one value.
    std::array<int, 10> counts{};
    // 500 names over ten slots average 50 each, so an empty slot points to a skewed index and not
    // to chance.
    for (int i = 0; i < 500; ++i) ++counts[SiteAccent::paletteIndex("site-" + std::to_string(i))];
    for (int count : counts) EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace qv
