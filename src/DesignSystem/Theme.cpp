/*
 * Builds the colour table of the design system at compile time and answers lookups in it. Rows are
 * declared with either their own light and dark colours or a reference to another token;
 * buildTable then copies the referenced colours into the alias rows. A compile-time check proves
 * that row positions match the enum values, which is what lets entry index the table directly. The
 * accent switches turn a view's accent choice into a token, whose colours are then read from the
 * same table. Nothing here changes at run time.
 */
#include "DesignSystem/Theme.h"

namespace qv {
namespace {

using T = ThemeToken;

// Takes the light colour first and the dark one second; both are plain Color values, so swapped
// arguments would still compile.
constexpr AdaptiveColor adaptive(Color light, Color dark) { return AdaptiveColor{light, dark}; }
// Alpha defaults to 1.0, so a row that gives only the hex value is opaque, while hex(0x4D61E0,
// 0.28) is the same blue at 28 percent.
constexpr Color hex(std::uint32_t value, double alpha = 1.0) { return Color::rgb(value, alpha); }

// Writes the token into aliasOf as well. That self-reference is the mark of a row with its own
// colour, and buildTable leaves such rows as they are.
constexpr ThemeTokenEntry token(T t, std::string_view css, AdaptiveColor color) {
    return ThemeTokenEntry{t, css, color, t};
}

// The alias's colour is filled in from its target when the table is built.
constexpr ThemeTokenEntry alias(T t, std::string_view css, T target) {
    // The empty AdaptiveColor is a placeholder that must not be read from kDeclared; kTable holds
    // the finished row.
    return ThemeTokenEntry{t, css, AdaptiveColor{}, target};
}

// Rows stand in the order of the ThemeToken enumerators, because lookups use the enum value as the
// index. A row too many does not compile. A row too few leaves a zeroed entry at the end, whose
// token is 0 (Accent) instead of its index, and the check below rejects it.
constexpr std::array<ThemeTokenEntry, kThemeTokenCount> kDeclared{{
    token(T::Accent, "accent", adaptive(hex(0x4D61E0), hex(0x8498FF))),
    token(T::AccentHover, "accent_hover", adaptive(hex(0x465BD5), hex(0x5567CC))),
    token(T::AccentPressed, "accent_pressed", adaptive(hex(0x3E50BE), hex(0x4B5BBB))),
    token(T::AccentSoft, "accent_soft", adaptive(hex(0xEEF0FF), hex(0x4D61E0, 0.28))),
    token(T::AccentBorder, "accent_border", adaptive(hex(0xC9CFFF), hex(0x7183E8, 0.38))),
    token(T::AccentDeep, "accent_deep", adaptive(hex(0x279B94), hex(0x43B5AC))),
    token(T::Violet, "violet", adaptive(hex(0x7359CF), hex(0xA392EF))),
    token(T::VioletSoft, "violet_soft", adaptive(hex(0xF1EDFF), hex(0x7359CF, 0.28))),
    token(T::Teal, "teal", adaptive(hex(0x279B94), hex(0x43B5AC))),
    token(T::TealSoft, "teal_soft", adaptive(hex(0xE7F6F4), hex(0x279B94, 0.24))),
    token(T::Green, "green", adaptive(hex(0x00704A), hex(0x4DB786))),
    token(T::GreenSoft, "green_soft", adaptive(hex(0xE9F5EF), hex(0x00704A, 0.26))),
    token(T::Amber, "amber", adaptive(hex(0x9D6100), hex(0xD9A244))),
    token(T::AmberSoft, "amber_soft", adaptive(hex(0xFFF4DA), hex(0x9D6100, 0.24))),
    token(T::AmberText, "amber_text", adaptive(hex(0x7F4F00), hex(0xE7BE75))),
    token(T::AmberBorder, "amber_border", adaptive(hex(0x9D6100, 0.18), hex(0xD9A244, 0.3))),
    token(T::Rose, "rose", adaptive(hex(0xC85B75), hex(0xDE7E94))),
    token(T::RoseSoft, "rose_soft", adaptive(hex(0xFCECF1), hex(0xC85B75, 0.26))),
    token(T::Cyan, "cyan", adaptive(hex(0x1B7894), hex(0x5CACC6))),
    token(T::CyanSoft, "cyan_soft", adaptive(hex(0xEAF5F8), hex(0x1B7894, 0.26))),
    token(T::Destructive, "destructive", adaptive(hex(0xA93035), hex(0xF47E7D))),
    token(T::DestructiveSoft, "destructive_soft", adaptive(hex(0xFCECEC), hex(0xA93035, 0.28))),

    token(T::Canvas, "canvas", adaptive(hex(0xF7F7F5), hex(0x000000))),
    token(T::WorkspaceSurface, "workspace_surface", adaptive(hex(0xFBFBFA), hex(0x0B0B0E))),
    token(T::ChromeSurface, "chrome_surface", adaptive(hex(0xF1F2F3), hex(0x141418))),
    token(T::ElevatedSurface, "elevated_surface", adaptive(hex(0xFFFFFF), hex(0x1A1A1F))),
    token(T::SecondarySurface, "secondary_surface", adaptive(hex(0xF4F5F6), hex(0x222229))),
    token(T::TertiarySurface, "tertiary_surface", adaptive(hex(0xEEEFF1), hex(0x2C2C34))),
    token(T::TextPrimary, "text_primary", adaptive(hex(0x202226), hex(0xE3E5EA))),
    token(T::SecondaryText, "secondary_text", adaptive(hex(0x626873), hex(0x9BA1AB))),
    token(T::TertiaryText, "tertiary_text", adaptive(hex(0x6A6F79), hex(0x868C96))),
    token(T::DisabledText, "disabled_text", adaptive(hex(0xADB1B8), hex(0x626873))),
    token(T::BorderSubtle, "border_subtle", adaptive(hex(0xE3E5E8), hex(0xFFFFFF, 0.12))),
    token(T::BorderStandard, "border_standard", adaptive(hex(0xD8DBE0), hex(0xFFFFFF, 0.17))),
    token(T::BorderStrong, "border_strong", adaptive(hex(0xC8CDD4), hex(0xFFFFFF, 0.23))),
    token(T::Divider, "divider", adaptive(hex(0x1F2329, 0.08), hex(0xFFFFFF, 0.11))),
    token(T::FocusRingHalo, "focus_ring_halo", adaptive(hex(0x4D61E0, 0.12), hex(0x8498FF, 0.3))),
    // White in both appearances: text on accent fills.
    token(T::TextInverse, "text_inverse", adaptive(hex(0xFFFFFF), hex(0xFFFFFF))),

    token(T::ShadowAmbient, "shadow_ambient", adaptive(hex(0x14181F, 0.03), hex(0x000000, 0.48))),
    token(T::ShadowKey, "shadow_key", adaptive(hex(0x14181F, 0.025), hex(0x000000, 0.4))),
    token(T::ShadowAmbientRaised, "shadow_ambient_raised",
          adaptive(hex(0x14181F, 0.05), hex(0x000000, 0.55))),
    token(T::ShadowKeyRaised, "shadow_key_raised",
          adaptive(hex(0x14181F, 0.05), hex(0x000000, 0.46))),

    token(T::ChromeBarFill, "chrome_bar_fill", adaptive(hex(0xFFFFFF, 0.82), hex(0x121216, 0.88))),
    token(T::ChromeBarFillOpaque, "chrome_bar_fill_opaque", adaptive(hex(0xF7F8F8), hex(0x141418))),
    token(T::ChromeBarHighlight, "chrome_bar_highlight",
          adaptive(hex(0xFFFFFF, 0.7), hex(0xFFFFFF, 0.06))),
    token(T::ChromeBarShadow, "chrome_bar_shadow",
          adaptive(hex(0x14181F, 0.04), hex(0x000000, 0.38))),
    token(T::ChromeSeparator, "chrome_separator",
          adaptive(hex(0x1F2329, 0.09), hex(0xFFFFFF, 0.11))),
    token(T::ChromeControlPressed, "chrome_control_pressed",
          adaptive(hex(0xE7E8EB), hex(0x34343D))),
    token(T::ChromeBarControlFill, "chrome_bar_control_fill",
          adaptive(hex(0xFFFFFF, 0.55), hex(0xFFFFFF, 0.06))),
    token(T::ChromeBarControlHover, "chrome_bar_control_hover",
          adaptive(hex(0xFFFFFF, 0.85), hex(0xFFFFFF, 0.09))),
    token(T::ChromeBarControlActive, "chrome_bar_control_active",
          adaptive(hex(0xFFFFFF), hex(0xFFFFFF, 0.13))),
    token(T::ChromeBarControlPressed, "chrome_bar_control_pressed",
          adaptive(hex(0xEDEEF0, 0.95), hex(0xFFFFFF, 0.16))),
    token(T::ChromeBarControlBorder, "chrome_bar_control_border",
          adaptive(hex(0x1F2329, 0.07), hex(0xFFFFFF, 0.09))),
    token(T::ChromeBarControlBorderActive, "chrome_bar_control_border_active",
          adaptive(hex(0xD8DBE0), hex(0xFFFFFF, 0.16))),
    token(T::ChromeBarGroupFill, "chrome_bar_group_fill",
          adaptive(hex(0x1F2329, 0.04), hex(0xFFFFFF, 0.045))),
    token(T::ChromePopoverFill, "chrome_popover_fill",
          adaptive(hex(0xFFFFFF, 0.99), hex(0x1E1E25, 0.99))),
    token(T::ChromePopoverShadow, "chrome_popover_shadow",
          adaptive(hex(0x14181F, 0.13), hex(0x000000, 0.58))),
    token(T::ChromePopoverRowHover, "chrome_popover_row_hover",
          adaptive(hex(0x1F2329, 0.05), hex(0xFFFFFF, 0.08))),

    alias(T::Success, "success", T::Green),
    alias(T::Warning, "warning", T::Amber),
    alias(T::Danger, "danger", T::Destructive),
    alias(T::Info, "info", T::Cyan),
    alias(T::FocusRing, "focus_ring", T::Accent),
    alias(T::ChromeBarBorder, "chrome_bar_border", T::Divider),
    alias(T::ChromeTextPrimary, "chrome_text_primary", T::TextPrimary),
    alias(T::ChromeTextSecondary, "chrome_text_secondary", T::SecondaryText),
    alias(T::ChromeTextMuted, "chrome_text_muted", T::TertiaryText),
    alias(T::ChromeAccent, "chrome_accent", T::Accent),
    alias(T::ChromeControlFill, "chrome_control_fill", T::SecondarySurface),
    alias(T::ChromePopoverBorder, "chrome_popover_border", T::BorderStandard),
    alias(T::ChromePopoverRowSelected, "chrome_popover_row_selected", T::AccentSoft),
    alias(T::ActivityStaticTint, "activity_static_tint", T::Violet),
    // The accent as a fill under white text: in dark, deeper than the accent itself.
    token(T::AccentFill, "accent_fill", adaptive(hex(0x4D61E0), hex(0x5E6ED1))),
}};

// Returns a copy of kDeclared with the alias colours filled in. For example, Success names Green,
// so its row receives the colours of row 10: 0x00704A in light and 0x4DB786 in dark. Its aliasOf
// stays Green, so readers can still tell that it is an alias.
constexpr std::array<ThemeTokenEntry, kThemeTokenCount> buildTable() {
    auto table = kDeclared;
    for (auto& entry : table) {
        // Rows that name themselves already hold their colour and are skipped.
        if (entry.aliasOf != entry.token) {
            // Reads from kDeclared rather than from the table being changed, so the result does
            // not depend on which row is visited first. It also means that one step is all an
            // alias gets: an alias of an alias would copy the empty placeholder.
            entry.color = kDeclared[static_cast<std::size_t>(entry.aliasOf)].color;
        }
    }
    return table;
}

// Being constexpr, the table is finished before the program starts and lives as long as it does,
// so the spans and references that Theme hands out do not dangle.
constexpr std::array<ThemeTokenEntry, kThemeTokenCount> kTable = buildTable();

// Checks the two rules the table rests on: row i describes the token with value i, and an alias
// leads straight to a row with its own colour. It reads kTable, where aliasOf is unchanged from
// the declaration.
constexpr bool tableFollowsEnumOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        // Swapping two rows, say Teal (8) and TealSoft (9), makes this fail at i = 8, where the
        // row would hold token 9. Without the check such a swap would silently exchange their
        // colours.
        if (static_cast<std::size_t>(kTable[i].token) != i) return false;
        // For a row with its own colour the target is the row itself, so the test below passes
        // without a special case.
        const auto& target = kTable[static_cast<std::size_t>(kTable[i].aliasOf)];
        // An alias never points at another alias, so one copy resolves it.
        if (target.aliasOf != target.token) return false;
    }
    return true;
}
// Stops the build when a token is added, moved or removed in the enum without the same change in
// the rows.
static_assert(tableFollowsEnumOrder(), "token table rows must follow the ThemeToken order");

}  // namespace

// Returns a token and not a colour, so the caller still decides between light and dark when it
// resolves the token. The switch has no default, which lets a compiler with switch warnings report
// an accent that was added without a case.
ThemeToken Theme::color(Accent choice) {
    switch (choice) {
        case Accent::Primary:
            return ThemeToken::Accent;
        case Accent::Violet:
            return ThemeToken::Violet;
        case Accent::Teal:
            return ThemeToken::Teal;
        case Accent::Green:
            return ThemeToken::Green;
        case Accent::Amber:
            return ThemeToken::Amber;
        case Accent::Rose:
            return ThemeToken::Rose;
        case Accent::Cyan:
            return ThemeToken::Cyan;
        case Accent::Neutral:
            // There is no neutral hue in the table, so the neutral choice takes the primary text
            // colour.
            return ThemeToken::TextPrimary;
    }
    // Reached only when the value matches no enumerator, for example after a cast from an integer;
    // the result is then the primary accent.
    return ThemeToken::Accent;
}

// The background partner of color: the same choice given to both yields a matching pair, such as
// Rose and RoseSoft. A new accent needs a case in both switches.
ThemeToken Theme::soft(Accent choice) {
    switch (choice) {
        case Accent::Primary:
            return ThemeToken::AccentSoft;
        case Accent::Violet:
            return ThemeToken::VioletSoft;
        case Accent::Teal:
            return ThemeToken::TealSoft;
        case Accent::Green:
            return ThemeToken::GreenSoft;
        case Accent::Amber:
            return ThemeToken::AmberSoft;
        case Accent::Rose:
            return ThemeToken::RoseSoft;
        case Accent::Cyan:
            return ThemeToken::CyanSoft;
        case Accent::Neutral:
            // Matches the TextPrimary returned by color: an opaque grey surface stands in for a
            // tint.
            return ThemeToken::SecondarySurface;
    }
    // The same fallback as in color, so an unknown value still yields a matching pair, Accent with
    // AccentSoft.
    return ThemeToken::AccentSoft;
}

// A view of the static table without a copy. The length is part of the type, and iteration follows
// the enum order.
std::span<const ThemeTokenEntry, kThemeTokenCount> Theme::tokens() { return kTable; }

// One array access with no search and no range check. The token must be a real enumerator: a value
// cast from an integer of kThemeTokenCount or more would read past the table.
const ThemeTokenEntry& Theme::entry(ThemeToken token) {
    return kTable[static_cast<std::size_t>(token)];
}

}  // namespace qv
