/*
 * Builds the style sheet of the shared buttons, fields and text classes as one string, anew on
 * each call. Small helpers supply the colour names, the transition lists and the two parts of the
 * focus ring, and build() joins them into rules. The order of the rules carries meaning: many
 * state selectors have equal specificity, so the later one wins, and moving a block can change how
 * a state looks. A rule that sets box-shadow replaces the whole list, which is why borders are
 * repeated next to halos.
 */
#include "DesignSystem/ComponentCss.h"

#include <initializer_list>
#include <string_view>

#include "DesignSystem/Motion.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeCss.h"

namespace qv {
namespace {

std::string c(ThemeToken token) { return ThemeCss::colorName(token); }

// Joins the entries into one comma-separated transition value. The separator goes in only once
// something has been written, so an empty list gives an empty string.
std::string transitions(std::initializer_list<std::pair<std::string_view, TimedCurve>> list) {
    std::string out;
    for (const auto& [property, curve] : list) {
        if (!out.empty()) out += ", ";
        out += curve.cssTransition(property);
    }
    return out;
}

// The focus ring: a 1.5 ring inside the edge (an outline drawn inwards, so it takes no layout
// space) and a halo reaching 1.5 beyond the edge. Unfocused, both are transparent so that the
// selection timing can fade them.
std::string ring(bool focused) {
    // Width and offset are the same in both states, so only the colour changes and the
    // outline-color transition can run. The text starts without an indent and ends with a newline;
    // callers add the two spaces in front.
    return std::string("outline: 1.5px solid ") + (focused ? c(Theme::focusRing) : "transparent") +
           ";\n  outline-offset: -1.5px;\n";
}
// Gives a bare shadow layer without property name or semicolon, so that it can stand alone or
// follow an inset border in the same box-shadow list.
std::string halo() { return "0 0 0 1.5px " + c(Theme::focusRingHalo); }

}  // namespace

std::string ComponentCss::build() {
    using Timing = Theme::Chrome::Timing;
    // All three button kinds share this list. A property missing from it, such as padding, changes
    // at once.
    const std::string buttonMotion = transitions({{"transform", Timing::press},
                                                  {"background-color", Timing::hover},
                                                  {"color", Timing::hover},
                                                  {"outline-color", Timing::selection},
                                                  {"box-shadow", Timing::selection}});
    std::string css;
    // Only saves reallocations while appending; a longer sheet still grows the string.
    css.reserve(8192);

    // The stock theme fades disabled controls as a whole ("filter"); ours turn that off so that the
    // disabled colours are exactly the tokens.

    // Primary: a filled accent button when prominent, a soft tinted one otherwise. Fill order:
    // disabled, soft, pressed, hovered, resting; the rules below are ordered so later ones win.
    css += "button.qv-primary-button {\n  background-image: none;\n  background-color: " +
           c(Theme::accentSoft) + ";\n  color: " + c(Theme::accent) +
           ";\n  border: none;\n  border-radius: 12px;\n  padding: 10px 16px;\n"
           "  min-height: 0;\n  min-width: 0;\n  font-size: 13px;\n  font-weight: 600;\n"
           "  box-shadow: inset 0 0 0 1px " +
           c(Theme::accentBorder) + ";\n  " + ring(false) + "  transition: " + buttonMotion +
           ";\n}\n";
    // Touches size only, so it combines with both the soft and the prominent look.
    css += "button.qv-primary-button.qv-compact {\n  font-size: 12px;\n  padding: 5px 12px;\n}\n";
    // The second class makes this more specific than the base rule, so box-shadow: none takes away
    // the soft button's inner border.
    css += "button.qv-primary-button.qv-prominent {\n  background-color: " + c(Theme::accent) +
           ";\n  color: " + c(Theme::textInverse) + ";\n  box-shadow: none;\n}\n";
    // Hover and press fills exist for the prominent button only; the soft one keeps its tint and
    // answers a press with the scaling further down.
    css += "button.qv-primary-button.qv-prominent:hover {\n  background-color: " +
           c(Theme::accentHover) + ";\n}\n";
    // As specific as the hover rule. A button pressed with the pointer is hovered too, so this has
    // to come after it.
    css += "button.qv-primary-button.qv-prominent:active {\n  background-color: " +
           c(Theme::accentPressed) + ";\n}\n";
    // The inner border is written again because this box-shadow replaces the base one; the halo
    // alone would erase it.
    css += "button.qv-primary-button:focus-visible, button.qv-primary-button.qv-focused {\n  " +
           ring(true) + "  box-shadow: inset 0 0 0 1px " + c(Theme::accentBorder) + ", " + halo() +
           ";\n}\n";
    // The rule above ties with the prominent rule and comes later, so it would give a filled
    // button the soft border. The extra class here wins and leaves the halo alone.
    css +=
        "button.qv-primary-button.qv-prominent:focus-visible, "
        "button.qv-primary-button.qv-prominent.qv-focused {\n  box-shadow: " +
        halo() + ";\n}\n";
    // The prominent selector is listed too because a plain :disabled is less specific than
    // .qv-prominent:hover and would leave the hover fill showing.
    css +=
        "button.qv-primary-button:disabled, button.qv-primary-button.qv-prominent:disabled {\n"
        "  filter: none;\n  background-color: " +
        c(Theme::secondarySurface) + ";\n  color: " + c(Theme::disabledText) +
        ";\n  box-shadow: inset 0 0 0 1px " + c(Theme::borderSubtle) + ";\n}\n";
    // The disabled rule has just replaced the shadow list, halo included. These longer selectors
    // bring the halo back beside the subtle border; the outline needs no repeat, as the disabled
    // rule leaves it alone.
    css +=
        "button.qv-primary-button:disabled:focus-visible, "
        "button.qv-primary-button.qv-prominent:disabled.qv-focused, "
        "button.qv-primary-button:disabled.qv-focused {\n  box-shadow: inset 0 0 0 1px " +
        c(Theme::borderSubtle) + ", " + halo() + ";\n}\n";

    // Icon: a round button whose label brightens on hover.
    css += "button.qv-icon-button {\n  background-image: none;\n  background-color: " +
           c(Theme::secondarySurface) + ";\n  color: " + c(Theme::secondaryText) +
           ";\n  border: none;\n  border-radius: 9999px;\n  padding: 0;\n  min-height: 0;\n"
           "  min-width: 0;\n  box-shadow: none;\n  " +
           ring(false) + "  transition: " + buttonMotion + ";\n}\n";
    // Icon buttons have one class, so the hover, active, focus and disabled rules are equally
    // specific and rank by their order.
    css += "button.qv-icon-button:hover {\n  background-color: " + c(Theme::tertiarySurface) +
           ";\n  color: " + c(Theme::textPrimary) + ";\n}\n";
    // Sets the fill only, so the brighter hover text stays while the pointer is over the pressed
    // button.
    css +=
        "button.qv-icon-button:active {\n  background-color: " + c(Theme::Chrome::controlPressed) +
        ";\n}\n";
    // There is no inner border to keep here, so the halo is the whole shadow list.
    css += "button.qv-icon-button:focus-visible, button.qv-icon-button.qv-focused {\n  " +
           ring(true) + "  box-shadow: " + halo() + ";\n}\n";
    // Coming last, this overrides the hover and active fills. It leaves box-shadow alone, so a
    // focus halo survives without a rule of its own.
    css += "button.qv-icon-button:disabled {\n  filter: none;\n  background-color: " +
           c(Theme::secondarySurface) + ";\n  color: " + c(Theme::disabledText) + ";\n}\n";

    // Destructive text: plain destructive text at rest, a tinted capsule on hover and press.
    css +=
        "button.qv-destructive-text-button {\n  background-image: none;\n"
        "  background-color: transparent;\n  color: " +
        c(Theme::destructive) +
        ";\n  border: none;\n  border-radius: 9999px;\n  padding: 5px 10px;\n  min-height: 0;\n"
        "  min-width: 0;\n  font-size: 12px;\n  font-weight: 600;\n  box-shadow: none;\n  " +
        ring(false) + "  transition: " + buttonMotion + ";\n}\n";
    css += "button.qv-destructive-text-button:hover {\n  background-color: " +
           c(Theme::destructiveSoft) + ";\n}\n";
    // alpha() is GTK's own CSS colour function: the tint is 20 percent of the named colour and so
    // follows the appearance.
    css += "button.qv-destructive-text-button:active {\n  background-color: alpha(" +
           c(Theme::destructive) + ", 0.2);\n}\n";
    css +=
        "button.qv-destructive-text-button:focus-visible, "
        "button.qv-destructive-text-button.qv-focused {\n  " +
        ring(true) + "  box-shadow: " + halo() + ";\n}\n";
    // The transparent fill is stated again to undo the hover and press tints, which are just as
    // specific.
    css +=
        "button.qv-destructive-text-button:disabled {\n  filter: none;\n"
        "  background-color: transparent;\n"
        "  color: " +
        c(Theme::disabledText) + ";\n}\n";

    // Press feedback shrinks the surface, except under reduced motion.
    css +=
        "button.qv-primary-button:active, button.qv-destructive-text-button:active {\n"
        "  transform: scale(0.97);\n}\n";
    // Icon buttons shrink further than the others: 6 percent against 3.
    css += "button.qv-icon-button:active {\n  transform: scale(0.94);\n}\n";
    // Ties in specificity with the scaling rules above and wins only by following them. The class
    // has to be set on the button itself.
    css += "button.qv-reduce-motion:active {\n  transform: none;\n}\n";

    // Field chrome: a flat single-line field; the ring follows the caller's focus flag only.
    css +=
        "entry.qv-field, spinbutton.qv-field, text.qv-field {\n  background-image: none;\n  "
        "background-color: " +
        c(Theme::elevatedSurface) + ";\n  color: " + c(Theme::textPrimary) +
        ";\n  border: none;\n  border-radius: 8px;\n  padding: 0 10px;\n  min-height: 28px;\n"
        "  font-size: 13px;\n  font-weight: 400;\n  box-shadow: inset 0 0 0 1px " +
        c(Theme::borderStandard) + ";\n  " + ring(false) + "  transition: " +
        transitions({{"outline-color", Timing::selection}, {"box-shadow", Timing::selection}}) +
        ";\n}\n";
    // Keeps the outline transparent while GTK's keyboard focus is inside the field, so that focus
    // alone does not bring up a ring.
    css +=
        "entry.qv-field:focus-within, spinbutton.qv-field:focus-within {\n  outline-color: "
        "transparent;\n}\n";
    css +=
        "entry.qv-field:disabled, spinbutton.qv-field:disabled {\n  filter: none;\n  "
        "background-color: " +
        c(Theme::secondarySurface) + ";\n  color: " + c(Theme::disabledText) +
        ";\n  box-shadow: inset 0 0 0 1px " + c(Theme::borderSubtle) + ";\n}\n";
    // Has to follow the transparent outline rule, with which the shorter selectors tie. The
    // :focus-within forms win by specificity as well.
    css +=
        "entry.qv-field.qv-focused, entry.qv-field.qv-focused:focus-within, "
        "spinbutton.qv-field.qv-focused, spinbutton.qv-field.qv-focused:focus-within {\n  " +
        ring(true) + "  box-shadow: inset 0 0 0 1px " + c(Theme::borderStandard) + ", " + halo() +
        ";\n}\n";
    // Replaces the standard border of the focused rule with the subtle one and repeats the halo,
    // which would otherwise be lost with the list.
    css +=
        "entry.qv-field.qv-focused:disabled, spinbutton.qv-field.qv-focused:disabled {\n  "
        "box-shadow: inset 0 0 0 1px " +
        c(Theme::borderSubtle) + ", " + halo() + ";\n}\n";

    // Text styles of the component views.
    const std::pair<std::string_view, std::string_view> text[] = {
        {".qv-title3", "font-size: 15px;\n  font-weight: 600;"},
        {".qv-callout", "font-size: 12px;"},
        {".qv-subheadline", "font-size: 11px;"},
        {".qv-caption2", "font-size: 10px;"},
        {".qv-stat-value", "font-size: 28px;\n  font-weight: 800;"},
        {".qv-stat-value.qv-compact", "font-size: 15px;\n  font-weight: 600;"},
        {".qv-badge-text", "font-size: 11px;\n  font-weight: 600;"},
        {".qv-section-title", "font-size: 13px;\n  font-weight: 600;"},
        {".qv-field-label", "font-size: 11px;\n  font-weight: 600;"},
        {".qv-footnote", "font-size: 11px;\n  font-weight: 400;"},
        {".qv-help-title", "font-size: 13px;\n  font-weight: 600;"},
        {".qv-help-message", "font-size: 12px;\n  font-weight: 400;"},
        {".qv-help-link", "font-size: 12px;\n  font-weight: 500;"},
    };
    // The table values carry their own inner line breaks and semicolons; the loop adds only the
    // selector and the braces.
    for (const auto& [selector, rules] : text) {
        css += std::string(selector) + " {\n  " + std::string(rules) + "\n}\n";
    }
    // Colours are classes apart from the text sizes, so a label can combine any of these with any
    // size class.
    const std::pair<std::string_view, ThemeToken> colours[] = {
        {".qv-text-primary", Theme::textPrimary},
        {".qv-text-secondary", Theme::secondaryText},
        {".qv-text-tertiary", Theme::tertiaryText},
    };
    for (const auto& [selector, token] : colours) {
        css += std::string(selector) + " {\n  color: " + c(token) + ";\n}\n";
    }
    css += "popover.qv-help-popover > contents {\n  padding: 16px;\n}\n";
    // Adds to the .qv-help-link entry of the table above: the two rules set different properties,
    // so both apply.
    css +=
        ".qv-help-link {\n  padding: 0;\n  min-height: 0;\n  color: " + c(Theme::accent) + ";\n}\n";
    return css;
}

}  // namespace qv
