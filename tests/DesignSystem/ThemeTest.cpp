/*
 * Holds the theme's colours against a second, hand-written copy of the palette. Tokens with values
 * of their own are listed with a light and a dark colour, and tokens that only point at another
 * one are listed with their target; together the two tables have to account for the full token
 * count. The remaining tests check relations that the values alone don't explain, such as which
 * soft colour goes with which accent, the order of the accent choices and the form of the CSS
 * names. Adding, removing or recolouring a token therefore means changing these tables as well.
 */
#include "DesignSystem/Theme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv {
namespace {

using T = ThemeToken;

// The colour is packed as 0xRRGGBB with alpha kept apart as a fraction: 0x4D61E0 is red 77, green
// 97, blue 224.
struct Rgba {
    std::uint32_t hex;
    double alpha;
};

// A token with colours of its own. Tokens that borrow their colours from another belong in the
// alias table, since the check on this one expects aliasOf to be the token itself.
struct GoldenToken {
    ThemeToken token;
    Rgba light;
    Rgba dark;
};

// Written out independently of the token table, so a slip in either shows up here.
constexpr GoldenToken kGolden[] = {
    {T::Accent, {0x4D61E0, 1}, {0x8498FF, 1}},
    {T::AccentHover, {0x465BD5, 1}, {0x5567CC, 1}},
    {T::AccentPressed, {0x3E50BE, 1}, {0x4B5BBB, 1}},
    {T::AccentFill, {0x4D61E0, 1}, {0x5E6ED1, 1}},
    {T::AccentSoft, {0xEEF0FF, 1}, {0x4D61E0, 0.28}},
    {T::AccentBorder, {0xC9CFFF, 1}, {0x7183E8, 0.38}},
    {T::AccentDeep, {0x279B94, 1}, {0x43B5AC, 1}},
    {T::Violet, {0x7359CF, 1}, {0xA392EF, 1}},
    {T::VioletSoft, {0xF1EDFF, 1}, {0x7359CF, 0.28}},
    {T::Teal, {0x279B94, 1}, {0x43B5AC, 1}},
    {T::TealSoft, {0xE7F6F4, 1}, {0x279B94, 0.24}},
    {T::Green, {0x00704A, 1}, {0x4DB786, 1}},
    {T::GreenSoft, {0xE9F5EF, 1}, {0x00704A, 0.26}},
    {T::Amber, {0x9D6100, 1}, {0xD9A244, 1}},
    {T::AmberSoft, {0xFFF4DA, 1}, {0x9D6100, 0.24}},
    {T::AmberText, {0x7F4F00, 1}, {0xE7BE75, 1}},
    {T::AmberBorder, {0x9D6100, 0.18}, {0xD9A244, 0.3}},
    {T::Rose, {0xC85B75, 1}, {0xDE7E94, 1}},
    {T::RoseSoft, {0xFCECF1, 1}, {0xC85B75, 0.26}},
    {T::Cyan, {0x1B7894, 1}, {0x5CACC6, 1}},
    {T::CyanSoft, {0xEAF5F8, 1}, {0x1B7894, 0.26}},
    {T::Destructive, {0xA93035, 1}, {0xF47E7D, 1}},
    {T::DestructiveSoft, {0xFCECEC, 1}, {0xA93035, 0.28}},
    {T::Canvas, {0xF7F7F5, 1}, {0x000000, 1}},
    {T::WorkspaceSurface, {0xFBFBFA, 1}, {0x0B0B0E, 1}},
    {T::ChromeSurface, {0xF1F2F3, 1}, {0x141418, 1}},
    {T::ElevatedSurface, {0xFFFFFF, 1}, {0x1A1A1F, 1}},
    {T::SecondarySurface, {0xF4F5F6, 1}, {0x222229, 1}},
    {T::TertiarySurface, {0xEEEFF1, 1}, {0x2C2C34, 1}},
    {T::TextPrimary, {0x202226, 1}, {0xE3E5EA, 1}},
    {T::SecondaryText, {0x626873, 1}, {0x9BA1AB, 1}},
    {T::TertiaryText, {0x6A6F79, 1}, {0x868C96, 1}},
    {T::DisabledText, {0xADB1B8, 1}, {0x626873, 1}},
    {T::BorderSubtle, {0xE3E5E8, 1}, {0xFFFFFF, 0.12}},
    {T::BorderStandard, {0xD8DBE0, 1}, {0xFFFFFF, 0.17}},
    {T::BorderStrong, {0xC8CDD4, 1}, {0xFFFFFF, 0.23}},
    {T::Divider, {0x1F2329, 0.08}, {0xFFFFFF, 0.11}},
    {T::FocusRingHalo, {0x4D61E0, 0.12}, {0x8498FF, 0.3}},
    {T::ShadowAmbient, {0x14181F, 0.03}, {0x000000, 0.48}},
    {T::ShadowKey, {0x14181F, 0.025}, {0x000000, 0.4}},
    {T::ShadowAmbientRaised, {0x14181F, 0.05}, {0x000000, 0.55}},
    {T::ShadowKeyRaised, {0x14181F, 0.05}, {0x000000, 0.46}},
    {T::ChromeBarFill, {0xFFFFFF, 0.82}, {0x121216, 0.88}},
    {T::ChromeBarFillOpaque, {0xF7F8F8, 1}, {0x141418, 1}},
    {T::ChromeBarHighlight, {0xFFFFFF, 0.7}, {0xFFFFFF, 0.06}},
    {T::ChromeBarShadow, {0x14181F, 0.04}, {0x000000, 0.38}},
    {T::ChromeSeparator, {0x1F2329, 0.09}, {0xFFFFFF, 0.11}},
    {T::ChromeControlPressed, {0xE7E8EB, 1}, {0x34343D, 1}},
    {T::ChromeBarControlFill, {0xFFFFFF, 0.55}, {0xFFFFFF, 0.06}},
    {T::ChromeBarControlHover, {0xFFFFFF, 0.85}, {0xFFFFFF, 0.09}},
    {T::ChromeBarControlActive, {0xFFFFFF, 1}, {0xFFFFFF, 0.13}},
    {T::ChromeBarControlPressed, {0xEDEEF0, 0.95}, {0xFFFFFF, 0.16}},
    {T::ChromeBarControlBorder, {0x1F2329, 0.07}, {0xFFFFFF, 0.09}},
    {T::ChromeBarControlBorderActive, {0xD8DBE0, 1}, {0xFFFFFF, 0.16}},
    {T::ChromeBarGroupFill, {0x1F2329, 0.04}, {0xFFFFFF, 0.045}},
    {T::ChromePopoverFill, {0xFFFFFF, 0.99}, {0x1E1E25, 0.99}},
    {T::ChromePopoverShadow, {0x14181F, 0.13}, {0x000000, 0.58}},
    {T::ChromePopoverRowHover, {0x1F2329, 0.05}, {0xFFFFFF, 0.08}},
    {T::TextInverse, {0xFFFFFF, 1}, {0xFFFFFF, 1}},
};

// A token that takes its colours from another. Only the pair is written down, so recolouring the
// target needs no change here.
struct GoldenAlias {
    ThemeToken alias;
    ThemeToken target;
};

// Targets are tokens from the golden table, so an alias is one step long and its colours are
// pinned there.
constexpr GoldenAlias kAliases[] = {
    {T::Success, T::Green},
    {T::Warning, T::Amber},
    {T::Danger, T::Destructive},
    {T::Info, T::Cyan},
    {T::FocusRing, T::Accent},
    {T::ChromeBarBorder, T::Divider},
    {T::ChromeTextPrimary, T::TextPrimary},
    {T::ChromeTextSecondary, T::SecondaryText},
    {T::ChromeTextMuted, T::TertiaryText},
    {T::ChromeAccent, T::Accent},
    {T::ChromeControlFill, T::SecondarySurface},
    {T::ChromePopoverBorder, T::BorderStandard},
    {T::ChromePopoverRowSelected, T::AccentSoft},
    {T::ActivityStaticTint, T::Violet},
};

// Goes through the golden table for the values, then adds the aliases only to count them; their
// colours are compared in the next test.
TEST(Theme, EveryTokenHasItsValueInBothAppearances) {
    std::set<ThemeToken> seen;
    for (const GoldenToken& golden : kGolden) {
        SCOPED_TRACE(std::string(Theme::entry(golden.token).cssName));
        seen.insert(golden.token);
        EXPECT_EQ(Theme::resolve(golden.token, Appearance::Light),
                  Color::rgb(golden.light.hex, golden.light.alpha));
        EXPECT_EQ(Theme::resolve(golden.token, Appearance::Dark),
                  Color::rgb(golden.dark.hex, golden.dark.alpha));
        // A token that is no alias names itself in aliasOf, so there is no separate empty value to
        // test for.
        EXPECT_EQ(Theme::entry(golden.token).aliasOf, golden.token);
    }
    for (const GoldenAlias& alias : kAliases) seen.insert(alias.alias);
    // A set counts distinct tokens, so a row entered twice can't make up for one left out. A token
    // added to the theme but to neither table leaves this count one short.
    EXPECT_EQ(seen.size(), kThemeTokenCount) << "every token is covered by the golden table";
}

// Checks the link and the colours separately: aliasOf has to name the target, and resolving either
// token has to give the same colour in both appearances.
TEST(Theme, AliasesMatchTheirTargetInBothAppearances) {
    for (const GoldenAlias& alias : kAliases) {
        SCOPED_TRACE(std::string(Theme::entry(alias.alias).cssName));
        EXPECT_EQ(Theme::entry(alias.alias).aliasOf, alias.target);
        for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
            EXPECT_EQ(Theme::resolve(alias.alias, appearance),
                      Theme::resolve(alias.target, appearance));
        }
    }
}

// Pins the divisor to 255 rather than 256, using the light accent 0x4D61E0, whose bytes are 77, 97
// and 224.
TEST(Theme, ChannelsAreBytesOver255) {
    Color accent = Theme::resolve(Theme::accent, Appearance::Light);
    EXPECT_DOUBLE_EQ(accent.redFraction(), 77.0 / 255.0);
    EXPECT_DOUBLE_EQ(accent.greenFraction(), 97.0 / 255.0);
    EXPECT_DOUBLE_EQ(accent.blueFraction(), 224.0 / 255.0);
    EXPECT_EQ(accent.alpha, 1.0);
}

// Text on a filled accent can stay white in both appearances, unlike the primary text colour,
// which changes from dark to light.
TEST(Theme, TextInverseIsWhiteInDarkToo) {
    EXPECT_EQ(Theme::resolve(Theme::textInverse, Appearance::Dark), Color::rgb(0xFFFFFF));
    EXPECT_EQ(Theme::resolve(Theme::textInverse, Appearance::Light), Color::rgb(0xFFFFFF));
}

// The two tokens have equal colours today but neither is an alias, so one can be recoloured
// without the other. Comparing both the identity and the values keeps someone from merging them as
// duplicates.
TEST(Theme, AccentDeepIsItsOwnTokenWithTealValues) {
    EXPECT_NE(Theme::accentDeep, Theme::teal);
    EXPECT_EQ(Theme::entry(Theme::accentDeep).aliasOf, Theme::accentDeep);
    EXPECT_EQ(Theme::adaptive(Theme::accentDeep), Theme::adaptive(Theme::teal));
}

// In dark, a soft fill reuses the light strong colour's channels and gets its softness from alpha.
// Teal is 0x279B94 in light, and its soft token in dark is 0x279B94 at 0.24.
TEST(Theme, DarkSoftIsTheLightStrongColourAtPartialAlpha) {
    for (Theme::Accent accent : Theme::allAccents) {
        // Neutral doesn't follow the pattern: its soft token is the secondary surface, which is
        // opaque 0x222229 in dark, not the text colour made transparent.
        if (accent == Theme::Accent::Neutral) continue;
        Color strongLight = Theme::resolve(Theme::color(accent), Appearance::Light);
        Color softDark = Theme::resolve(Theme::soft(accent), Appearance::Dark);
        EXPECT_EQ(softDark.red, strongLight.red);
        EXPECT_EQ(softDark.green, strongLight.green);
        EXPECT_EQ(softDark.blue, strongLight.blue);
        EXPECT_LT(softDark.alpha, 1.0);
    }
}

// Pins which two tokens an accent choice stands for, and the order in which the choices are
// listed.
TEST(Theme, AccentChoicesMapToStrongAndSoftTokens) {
    struct Case {
        Theme::Accent accent;
        ThemeToken color;
        ThemeToken soft;
    };
    constexpr Case kCases[] = {
        {Theme::Accent::Primary, Theme::accent, Theme::accentSoft},
        {Theme::Accent::Violet, Theme::violet, Theme::violetSoft},
        {Theme::Accent::Teal, Theme::teal, Theme::tealSoft},
        {Theme::Accent::Green, Theme::green, Theme::greenSoft},
        {Theme::Accent::Amber, Theme::amber, Theme::amberSoft},
        {Theme::Accent::Rose, Theme::rose, Theme::roseSoft},
        {Theme::Accent::Cyan, Theme::cyan, Theme::cyanSoft},
        {Theme::Accent::Neutral, Theme::textPrimary, Theme::secondarySurface},
    };
    // Has to stop the test when it fails, because the loop below indexes both arrays with the same
    // i.
    ASSERT_EQ(Theme::allAccents.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Theme::allAccents[i], kCases[i].accent) << "declaration order";
        EXPECT_EQ(Theme::color(kCases[i].accent), kCases[i].color);
        EXPECT_EQ(Theme::soft(kCases[i].accent), kCases[i].soft);
    }
    // Neutral is near-black in light and near-white in dark.
    EXPECT_EQ(Theme::resolve(Theme::color(Theme::Accent::Neutral), Appearance::Light),
              Color::rgb(0x202226));
    EXPECT_EQ(Theme::resolve(Theme::color(Theme::Accent::Neutral), Appearance::Dark),
              Color::rgb(0xE3E5EA));
}

// The first and last stops are the same token, so a sweep that repeats has no jump in colour where
// it wraps round.
TEST(Theme, ActivitySweepClosesOnItself) {
    ASSERT_EQ(Theme::Activity::sweep.size(), 4u);
    EXPECT_EQ(Theme::Activity::sweep.front(), Theme::Activity::sweep.back());
    EXPECT_EQ(Theme::Activity::sweep[0], Theme::accent);
    EXPECT_EQ(Theme::Activity::sweep[1], Theme::violet);
    EXPECT_EQ(Theme::Activity::sweep[2], Theme::teal);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(Theme::Activity::fade, (TimedCurve{curves::kEaseInOut, 0.18}));
    // The tint is a token of its own that borrows violet's colours, so the colours are compared
    // rather than the tokens.
    EXPECT_EQ(Theme::adaptive(Theme::Activity::staticTint), Theme::adaptive(Theme::violet));
}

// The names are pasted after "qv_" in the colour definitions, where a repeated name would define
// the same colour twice.
TEST(Theme, CssNamesAreUniqueIdentifiers) {
    std::set<std::string_view> names;
    for (const ThemeTokenEntry& entry : Theme::tokens()) {
        EXPECT_TRUE(names.insert(entry.cssName).second) << entry.cssName;
        EXPECT_FALSE(entry.cssName.empty());
        for (char c : entry.cssName) {
            // Stricter than CSS itself: digits, hyphens and capitals fail as well, so a new
            // token's name has to be spelled in lower-case letters and underscores.
            EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << entry.cssName;
        }
    }
}

}  // namespace
}  // namespace qv
