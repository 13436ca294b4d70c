/*
 * Gives the design system's colours names and turns a name into a concrete colour. Code passes
 * ThemeToken values around; the static table behind Theme::entry maps each to a pair of light and
 * dark colours, and Theme::resolve picks one of the two for an Appearance. Because the choice of
 * appearance comes last, a stored token stays valid when the appearance changes. The nested
 * structs group the tokens by area and add the animation curves that go with them. The enum order,
 * the count constant and the rows of the table depend on each other and have to be changed
 * together.
 */
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "DesignSystem/Color.h"
#include "DesignSystem/Motion.h"

namespace qv {

// Selects one half of an AdaptiveColor.
enum class Appearance { Light, Dark };

// A colour with one value per appearance.
struct AdaptiveColor {
    Color light;
    Color dark;

    // Compares with Dark only, so whatever is not Dark gets the light colour.
    constexpr Color resolve(Appearance appearance) const {
        return appearance == Appearance::Dark ? dark : light;
    }
    // Two values are equal only when both the light and the dark colours are.
    constexpr bool operator==(const AdaptiveColor&) const = default;
};

// Every named colour of the design system. The order is the order of the token table.
enum class ThemeToken {
    // Accent and semantic colours.
    Accent,
    AccentHover,
    AccentPressed,
    AccentSoft,
    AccentBorder,
    AccentDeep,
    Violet,
    VioletSoft,
    Teal,
    TealSoft,
    Green,
    GreenSoft,
    Amber,
    AmberSoft,
    AmberText,
    AmberBorder,
    Rose,
    RoseSoft,
    Cyan,
    CyanSoft,
    Destructive,
    DestructiveSoft,
    // Surfaces, text, borders and focus.
    Canvas,
    WorkspaceSurface,
    ChromeSurface,
    ElevatedSurface,
    SecondarySurface,
    TertiarySurface,
    TextPrimary,
    SecondaryText,
    TertiaryText,
    DisabledText,
    BorderSubtle,
    BorderStandard,
    BorderStrong,
    Divider,
    FocusRingHalo,
    TextInverse,
    // Shadows.
    ShadowAmbient,
    ShadowKey,
    ShadowAmbientRaised,
    ShadowKeyRaised,
    // The top bar and its popovers.
    ChromeBarFill,
    ChromeBarFillOpaque,
    ChromeBarHighlight,
    ChromeBarShadow,
    ChromeSeparator,
    ChromeControlPressed,
    ChromeBarControlFill,
    ChromeBarControlHover,
    ChromeBarControlActive,
    ChromeBarControlPressed,
    ChromeBarControlBorder,
    ChromeBarControlBorderActive,
    ChromeBarGroupFill,
    ChromePopoverFill,
    ChromePopoverShadow,
    ChromePopoverRowHover,
    // Aliases: the same colour as another token in both appearances.
    Success,
    Warning,
    Danger,
    Info,
    FocusRing,
    ChromeBarBorder,
    ChromeTextPrimary,
    ChromeTextSecondary,
    ChromeTextMuted,
    ChromeAccent,
    ChromeControlFill,
    ChromePopoverBorder,
    ChromePopoverRowSelected,
    ActivityStaticTint,
    // Added after the aliases so that the tokens before it keep their numbers.
    AccentFill,
};

// Derived from the last enumerator: AccentFill has the value 72, so there are 73 tokens. A token
// appended after AccentFill has to be named here in its place; otherwise the count stays at 73 and
// the new token's index lies just past the end of the table.
inline constexpr std::size_t kThemeTokenCount =
    static_cast<std::size_t>(ThemeToken::AccentFill) + 1;

// One row of the table. Its position equals the numeric value of token, which is checked when the
// table is compiled.
struct ThemeTokenEntry {
    ThemeToken token;
    // Lower-case with underscores; the generated CSS names the colour "qv_" + cssName.
    std::string_view cssName;
    // Already resolved for aliases in the finished table, so a reader takes the colour from here
    // and need not follow aliasOf.
    AdaptiveColor color;
    // The token this one repeats, or the token itself.
    ThemeToken aliasOf;
};

// The design system's colours, read by name. Views never use literal colours: widgets take them
// through the generated CSS ("@qv_accent"), drawing code through Theme::resolve.
struct Theme {
    // Theme only groups static members, so it cannot be instantiated.
    Theme() = delete;

    // These constants are tokens, not colours: assigning one fixes the role, and the light or dark
    // value is looked up later through resolve.
    static constexpr ThemeToken accent = ThemeToken::Accent;
    static constexpr ThemeToken accentHover = ThemeToken::AccentHover;
    static constexpr ThemeToken accentPressed = ThemeToken::AccentPressed;
    // The accent as the fill under white text: deeper than the accent in dark appearance.
    static constexpr ThemeToken accentFill = ThemeToken::AccentFill;
    static constexpr ThemeToken accentSoft = ThemeToken::AccentSoft;
    static constexpr ThemeToken accentBorder = ThemeToken::AccentBorder;
    // Has the same two colours as teal at present, but as a row of its own and not as an alias, so
    // editing teal leaves this one unchanged.
    static constexpr ThemeToken accentDeep = ThemeToken::AccentDeep;
    static constexpr ThemeToken violet = ThemeToken::Violet;
    static constexpr ThemeToken violetSoft = ThemeToken::VioletSoft;
    static constexpr ThemeToken teal = ThemeToken::Teal;
    static constexpr ThemeToken tealSoft = ThemeToken::TealSoft;
    static constexpr ThemeToken green = ThemeToken::Green;
    static constexpr ThemeToken greenSoft = ThemeToken::GreenSoft;
    static constexpr ThemeToken amber = ThemeToken::Amber;
    static constexpr ThemeToken amberSoft = ThemeToken::AmberSoft;
    static constexpr ThemeToken amberText = ThemeToken::AmberText;
    // Translucent in both appearances, 0.18 in light and 0.3 in dark, so what is seen depends on
    // the surface underneath.
    static constexpr ThemeToken amberBorder = ThemeToken::AmberBorder;
    static constexpr ThemeToken rose = ThemeToken::Rose;
    static constexpr ThemeToken roseSoft = ThemeToken::RoseSoft;
    static constexpr ThemeToken cyan = ThemeToken::Cyan;
    static constexpr ThemeToken cyanSoft = ThemeToken::CyanSoft;
    static constexpr ThemeToken destructive = ThemeToken::Destructive;
    static constexpr ThemeToken destructiveSoft = ThemeToken::DestructiveSoft;

    static constexpr ThemeToken canvas = ThemeToken::Canvas;
    static constexpr ThemeToken workspaceSurface = ThemeToken::WorkspaceSurface;
    static constexpr ThemeToken chromeSurface = ThemeToken::ChromeSurface;
    static constexpr ThemeToken elevatedSurface = ThemeToken::ElevatedSurface;
    static constexpr ThemeToken secondarySurface = ThemeToken::SecondarySurface;
    static constexpr ThemeToken tertiarySurface = ThemeToken::TertiarySurface;
    static constexpr ThemeToken textPrimary = ThemeToken::TextPrimary;
    static constexpr ThemeToken secondaryText = ThemeToken::SecondaryText;
    static constexpr ThemeToken tertiaryText = ThemeToken::TertiaryText;
    static constexpr ThemeToken disabledText = ThemeToken::DisabledText;
    // The three borders grow stronger from subtle to strong. In dark they are the same white at
    // rising alpha, 0.12, 0.17 and 0.23, while in light they are opaque greys that get darker.
    static constexpr ThemeToken borderSubtle = ThemeToken::BorderSubtle;
    static constexpr ThemeToken borderStandard = ThemeToken::BorderStandard;
    static constexpr ThemeToken borderStrong = ThemeToken::BorderStrong;
    static constexpr ThemeToken divider = ThemeToken::Divider;
    // The accent colours at low alpha, 0.12 in light and 0.3 in dark; the opaque counterpart is
    // focusRing.
    static constexpr ThemeToken focusRingHalo = ThemeToken::FocusRingHalo;
    static constexpr ThemeToken textInverse = ThemeToken::TextInverse;

    // From here to focusRing the tokens are aliases named by meaning. Pointing the Success row at
    // another token changes what success looks like and leaves green alone.
    static constexpr ThemeToken success = ThemeToken::Success;
    static constexpr ThemeToken warning = ThemeToken::Warning;
    static constexpr ThemeToken danger = ThemeToken::Danger;
    static constexpr ThemeToken info = ThemeToken::Info;
    static constexpr ThemeToken focusRing = ThemeToken::FocusRing;

    // Shadow colours with the strength in their alpha. The raised pair is stronger than the plain
    // one: ambient goes from 0.03 to 0.05 in light and from 0.48 to 0.55 in dark.
    struct Shadow {
        Shadow() = delete;
        static constexpr ThemeToken ambient = ThemeToken::ShadowAmbient;
        static constexpr ThemeToken key = ThemeToken::ShadowKey;
        static constexpr ThemeToken ambientRaised = ThemeToken::ShadowAmbientRaised;
        static constexpr ThemeToken keyRaised = ThemeToken::ShadowKeyRaised;
    };

    // Colours of the top bar and its popovers. Some names, such as accent and textPrimary, also
    // exist in Theme but are different tokens here; they are aliases, so they currently give the
    // same colours as the outer ones.
    struct Chrome {
        Chrome() = delete;
        static constexpr ThemeToken barFill = ThemeToken::ChromeBarFill;
        // The counterpart of barFill without transparency: barFill has alpha 0.82 in light and
        // 0.88 in dark, this one has 1.0 in both.
        static constexpr ThemeToken barFillOpaque = ThemeToken::ChromeBarFillOpaque;
        static constexpr ThemeToken barHighlight = ThemeToken::ChromeBarHighlight;
        static constexpr ThemeToken barShadow = ThemeToken::ChromeBarShadow;
        static constexpr ThemeToken separator = ThemeToken::ChromeSeparator;
        static constexpr ThemeToken controlPressed = ThemeToken::ChromeControlPressed;
        // The fills of one control by state. In dark they are white at rising alpha: 0.06 at rest,
        // 0.09 for hover, 0.13 for active and 0.16 for pressed.
        static constexpr ThemeToken barControlFill = ThemeToken::ChromeBarControlFill;
        static constexpr ThemeToken barControlHover = ThemeToken::ChromeBarControlHover;
        static constexpr ThemeToken barControlActive = ThemeToken::ChromeBarControlActive;
        static constexpr ThemeToken barControlPressed = ThemeToken::ChromeBarControlPressed;
        static constexpr ThemeToken barControlBorder = ThemeToken::ChromeBarControlBorder;
        static constexpr ThemeToken barControlBorderActive =
            ThemeToken::ChromeBarControlBorderActive;
        static constexpr ThemeToken barGroupFill = ThemeToken::ChromeBarGroupFill;
        static constexpr ThemeToken popoverFill = ThemeToken::ChromePopoverFill;
        static constexpr ThemeToken popoverShadow = ThemeToken::ChromePopoverShadow;
        static constexpr ThemeToken popoverRowHover = ThemeToken::ChromePopoverRowHover;
        // The constants from here to popoverRowSelected are aliases of general tokens, so a change
        // to Divider, for example, also changes the border of the bar.
        static constexpr ThemeToken barBorder = ThemeToken::ChromeBarBorder;
        static constexpr ThemeToken textPrimary = ThemeToken::ChromeTextPrimary;
        static constexpr ThemeToken textSecondary = ThemeToken::ChromeTextSecondary;
        static constexpr ThemeToken textMuted = ThemeToken::ChromeTextMuted;
        static constexpr ThemeToken accent = ThemeToken::ChromeAccent;
        static constexpr ThemeToken controlFill = ThemeToken::ChromeControlFill;
        static constexpr ThemeToken popoverBorder = ThemeToken::ChromePopoverBorder;
        static constexpr ThemeToken popoverRowSelected = ThemeToken::ChromePopoverRowSelected;

        // The short curves of the top bar and its popovers.
        struct Timing {
            Timing() = delete;
            static constexpr TimedCurve hover{curves::kChrome, 0.15};
            // The shortest of these timings, so that a press answers faster than a hover.
            static constexpr TimedCurve press{curves::kChrome, 0.09};
            static constexpr TimedCurve status{curves::kChrome, 0.16};
            static constexpr TimedCurve selection{curves::kChrome, 0.17};
            static constexpr TimedCurve elevation{curves::kChrome, 0.19};
            static constexpr TimedCurve popoverOpen{curves::kChrome, 0.15};
            // Closing is shorter than opening, 0.11 against 0.15.
            static constexpr TimedCurve popoverClose{curves::kChrome, 0.11};
            // The one entry here that uses the ease-in-out curve, and by far the longest.
            static constexpr TimedCurve activity{curves::kEaseInOut, 0.8};
        };
    };

    // The animated border of an active pane.
    struct Activity {
        Activity() = delete;
        // The first colour is repeated last so that an angular gradient closes without a seam.
        static constexpr std::array<ThemeToken, 4> sweep{ThemeToken::Accent, ThemeToken::Violet,
                                                         ThemeToken::Teal, ThemeToken::Accent};
        static constexpr TimedCurve fade{curves::kEaseInOut, 0.18};
        // Drawn instead of the sweep under reduced motion.
        static constexpr ThemeToken staticTint = ThemeToken::ActivityStaticTint;
    };

    // The accent choices views pass around instead of colours.
    enum class Accent { Primary, Violet, Teal, Green, Amber, Rose, Cyan, Neutral };
    // Lists the enumerators by hand in their declared order. Nothing ties the array to the enum,
    // so a new accent has to be added here too, with the array size raised, or code that walks
    // this list will miss it.
    static constexpr std::array<Accent, 8> allAccents{Accent::Primary, Accent::Violet, Accent::Teal,
                                                      Accent::Green,   Accent::Amber,  Accent::Rose,
                                                      Accent::Cyan,    Accent::Neutral};
    // The full-strength token of a choice: Primary gives Accent and Neutral gives TextPrimary.
    static ThemeToken color(Accent choice);
    // The tint that belongs to the same choice: Violet gives VioletSoft and Neutral gives
    // SecondarySurface.
    static ThemeToken soft(Accent choice);

    // The whole table in enum order, aliases included, for code that has to emit or check each
    // token.
    static std::span<const ThemeTokenEntry, kThemeTokenCount> tokens();
    // The reference points into a static table and may be kept.
    static const ThemeTokenEntry& entry(ThemeToken token);
    // Returns a reference into the table, so no colour is copied until resolve picks one.
    static const AdaptiveColor& adaptive(ThemeToken token) { return entry(token).color; }
    // The usual way from a name to a colour. For example, Success with Dark reads row 58, which
    // holds a copy of Green's pair, and returns 0x4DB786.
    static Color resolve(ThemeToken token, Appearance appearance) {
        return adaptive(token).resolve(appearance);
    }
};

}  // namespace qv
