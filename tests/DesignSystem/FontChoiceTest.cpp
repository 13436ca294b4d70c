/*
 * Fixes the rules for choosing and naming a font: which family is picked, which number a weight
 * becomes, how a cache key is spelled and how widths are rounded. Each function is called directly
 * with plain values, and installed families come from a predicate, so no fonts need to be present.
 * Weight numbers also end the cache keys, so a change to the weight mapping changes the keys as
 * well.
 */
#include "DesignSystem/FontChoice.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

TEST(FontChoice, PicksTheFirstInstalledPreferredFamily) {
    struct Case {
        // The transparent comparator lets contains() below take a string_view without building a
        // std::string.
        std::set<std::string, std::less<>> installed;
        std::optional<std::string> expected;
    };
    const Case kCases[] = {
        {{}, std::nullopt},
        {{"Cantarell", "DejaVu Sans"}, std::nullopt},
        {{"Helvetica Neue"}, "Helvetica Neue"},
        {{"Helvetica Neue", "Hanken Grotesk"}, "Hanken Grotesk"},
        {{"Hanken Grotesk", "Die Grotesk", "Helvetica Neue"}, "Die Grotesk"},
        {{"hanken grotesk"}, std::nullopt},  // family names match exactly
    };
    for (const Case& c : kCases) {
        auto installed = [&](std::string_view family) { return c.installed.contains(family); };
        EXPECT_EQ(FontChoice::pickFamily(installed), c.expected);
    }
}

TEST(FontChoice, NumericWeights) {
    struct Case {
        FontWeight weight;
        int numeric;
    };
    const Case kCases[] = {
        {FontWeight::UltraLight, 100},
        {FontWeight::Thin, 200},
        {FontWeight::Light, 300},
        {FontWeight::Regular, 400},
        {FontWeight::Medium, 500},
        {FontWeight::Semibold, 600},
        {FontWeight::Bold, 700},
        {FontWeight::Heavy, 800},
        {FontWeight::Black, 900},
        {static_cast<FontWeight>(450), 400},  // a custom weight is drawn as regular
        {static_cast<FontWeight>(0), 400},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FontChoice::numericWeight(c.weight), c.numeric) << static_cast<int>(c.weight);
    }
    // Ultra-light is the lighter of the two thin weights.
    EXPECT_LT(FontChoice::numericWeight(FontWeight::UltraLight),
              FontChoice::numericWeight(FontWeight::Thin));
}

TEST(FontChoice, CacheKeys) {
    // A whole size keeps its ".0", while a very large one below switches to an exponent, so the
    // spelling of a size is part of the key.
    EXPECT_EQ(FontChoice::cacheKey("Hanken Grotesk", 13, FontWeight::Regular),
              "Hanken Grotesk|13.0|400");
    EXPECT_EQ(FontChoice::cacheKey("Hanken Grotesk", 10.5, FontWeight::Semibold),
              "Hanken Grotesk|10.5|600");
    EXPECT_EQ(FontChoice::cacheKey("X", 0.1, FontWeight::Bold), "X|0.1|700");
    EXPECT_EQ(FontChoice::cacheKey("X", 1e21, FontWeight::Bold), "X|1e+21|700");
    // A custom weight shares regular's entry.
    EXPECT_EQ(FontChoice::cacheKey("X", 12, static_cast<FontWeight>(450)),
              FontChoice::cacheKey("X", 12, FontWeight::Regular));
}

TEST(FontChoice, WidthsRoundUpToWholePoints) {
    // Rounding is a ceiling: 57.2 gives 58 and even 0.001 takes a full point, but whole values
    // stay as they are.
    EXPECT_EQ(FontChoice::wholePoints(0), 0);
    EXPECT_EQ(FontChoice::wholePoints(57.2), 58);
    EXPECT_EQ(FontChoice::wholePoints(58), 58);
    EXPECT_EQ(FontChoice::wholePoints(0.001), 1);
}

}  // namespace
}  // namespace qv
