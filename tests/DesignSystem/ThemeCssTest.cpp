/*
 * Compares the theme's CSS with the C++ values it has to agree with. The colour definitions are
 * built in memory for light and dark and searched for exact lines, while the hand-written sheets
 * are read from the source tree and searched for rules that the tests assemble from the card and
 * timing constants. Matching is by plain text, so spacing, line breaks and number format in a
 * sheet count as much as the values do. Small helpers turn a sheet, a number or a pair of shadows
 * into the text to look for.
 */
#include "DesignSystem/ThemeCss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "DesignSystem/CardStyle.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/SiteAccent.h"
#include "Support/SourceDir.h"

namespace qv {
namespace {

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(ThemeCss, DefinesEveryTokenForTheAppearance) {
    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        std::string css = ThemeCss::build(appearance);
        for (const ThemeTokenEntry& entry : Theme::tokens()) {
            std::string rule = "@define-color qv_" + std::string(entry.cssName) + " " +
                               entry.color.resolve(appearance).css() + ";\n";
            EXPECT_TRUE(contains(css, rule)) << rule;
        }
    }
    // The loop above takes its expected text from css() itself, so these two literals pin the
    // format: white at 0.12 alpha in dark, and opaque 0xE3E5E8 as 227,229,232 with alpha 1 in
    // light.
    EXPECT_TRUE(contains(ThemeCss::build(Appearance::Dark),
                         "@define-color qv_border_subtle rgba(255,255,255,0.12);"));
    EXPECT_TRUE(contains(ThemeCss::build(Appearance::Light),
                         "@define-color qv_border_subtle rgba(227,229,232,1);"));
}

// The swatches of the add-site sheet name these; the palette itself is written once, in C++.
TEST(ThemeCss, DefinesTheSiteAccentPalette) {
    const std::string css = ThemeCss::build(Appearance::Dark);
    for (std::size_t i = 0; i < SiteAccent::accentPalette.size(); ++i) {
        const std::string name = "qv_site_accent_" + std::to_string(i);
        EXPECT_TRUE(contains(
            css, "@define-color " + name + " " + std::string(SiteAccent::accentPalette[i]) + ";\n"))
            << name;
    }
    std::ifstream in(test::sourceDir() / "resources" / "css" / "sites.css");
    std::stringstream sheet;
    sheet << in.rdbuf();
    const std::string text = sheet.str();
    // The space and brace after the index make the match exact: a rule for swatch 10 can't stand
    // in for swatch 1.
    for (std::size_t i = 0; i < SiteAccent::accentPalette.size(); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_TRUE(contains(text, "button.qv-accent-swatch-" + n +
                                       " { background-color: @qv_site_accent_" + n + "; }"))
            << "swatch " << n;
    }
    // [^}]* can't cross a closing brace, so a hex colour counts only when it follows the swatch's
    // name inside the same rule.
    EXPECT_FALSE(std::regex_search(text, std::regex("qv-accent-swatch-[0-9][^}]*#[0-9A-Fa-f]")))
        << "a swatch names its colour again";
}

TEST(ThemeCss, NamesTheStockAccentAfterOurs) {
    const std::string css = ThemeCss::build(Appearance::Light);
    EXPECT_TRUE(contains(css, "@define-color accent_color @qv_accent;"));
    EXPECT_TRUE(contains(css, "@define-color accent_bg_color @qv_accent_fill;"));
    // The stock theme's surfaces are ours, so sheets and dialogs share the windows' scale.
    EXPECT_TRUE(contains(css, "@define-color window_bg_color @qv_canvas;"));
    EXPECT_TRUE(contains(css, "@define-color dialog_bg_color @qv_elevated_surface;"));
    // Without an opening brace the generated text can hold definitions but no rule blocks.
    EXPECT_FALSE(contains(css, "{")) << "rules belong in resources/design";
}

// A sheet that can't be opened fails the check here but doesn't stop the caller, which gets an
// empty string and then fails its own searches too.
std::string styleSheet(const std::string& name) {
    std::ifstream in(test::sourceDir() / "resources" / "design" / name);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stream output drops trailing zeros, so 1.0 becomes "1" and 0.5 stays "0.5", the way a person
// writes them in a sheet; std::to_string would give "1.000000".
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Joins the two layers in array order as a box-shadow value, so the sheet has to list them in that
// order too. The radius is multiplied by cssBlurPerRadius because the sheet states a CSS blur
// length, not the radius the code holds.
std::string shadows(const std::array<ShadowLayer, 2>& layers) {
    std::string out;
    for (const ShadowLayer& layer : layers) {
        if (!out.empty()) out += ", ";
        out += number(layer.offsetX) + "px " + number(layer.offsetY) + "px " +
               number(layer.radius * CardStyle::cssBlurPerRadius) + "px " +
               ThemeCss::colorName(layer.color);
    }
    return out;
}

// The sheets hold numbers the code also draws and animates with; they must not drift apart.
TEST(DesignStyleSheets, CardsMatchTheCardStyle) {
    const std::string css = styleSheet("cards.css");
    const std::string border = "inset 0 0 0 " + number(CardStyle::borderWidth) + "px " +
                               ThemeCss::colorName(CardStyle::border);
    // These rules are matched whole, down to the two-space indent and the closing brace, so adding
    // or reordering a property in one of them fails the test even when the numbers still agree.
    for (const std::string& rule : {
             ".qv-card {\n  background-color: " + ThemeCss::colorName(CardStyle::surface) +
                 ";\n  border-radius: " + number(CardStyle::cornerRadius) +
                 "px;\n  box-shadow: " + border + ", " + shadows(CardStyle::resting) + ";\n}",
             ".qv-card.qv-raised {\n  box-shadow: " + border + ", " + shadows(CardStyle::raised) +
                 ";\n}",
             ".qv-elevation {\n  box-shadow: " + shadows(CardStyle::resting) + ";\n}",
             ".qv-elevation.qv-raised {\n  box-shadow: " + shadows(CardStyle::raised) + ";\n}",
         }) {
        EXPECT_TRUE(contains(css, rule)) << rule;
    }
}

TEST(DesignStyleSheets, EveryTransitionIsOneOfTheChromeTimings) {
    using Timing = Theme::Chrome::Timing;
    const std::string css = styleSheet("components.css");
    const std::regex declaration(R"(transition: ([^;]*);)");
    // Counts the entries checked, so that a sheet in which the pattern finds nothing can't pass by
    // having nothing to compare.
    int seen = 0;
    for (auto it = std::sregex_iterator(css.begin(), css.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        // Entries part at ", "; a curve's own commas have no space after them.
        const std::string list = (*it)[1];
        // For "color 0.1s, opacity 0.1s", 24 characters long, the first entry ends at 10 and the
        // next starts at 12. No separator follows that one, so min() turns npos into 24, and from
        // becomes 26, which ends the loop.
        for (std::size_t from = 0; from <= list.size();) {
            const std::size_t to = std::min(list.find(", ", from), list.size());
            const std::string text = list.substr(from, to - from);
            const std::string property = text.substr(0, text.find(' '));
            bool known = false;
            for (const TimedCurve& curve : {Timing::press, Timing::hover, Timing::selection}) {
                // Each timing is written out for this entry's own property and compared with the
                // entire entry, so a different duration or curve is unknown even if the property
                // is a usual one.
                known = known || curve.cssTransition(property) == text;
            }
            EXPECT_TRUE(known) << "not a chrome timing: " << text;
            ++seen;
            from = to + 2;
        }
    }
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(contains(css, Timing::press.cssTransition("transform")));
    EXPECT_TRUE(contains(css, Timing::hover.cssTransition("background-color")));
    EXPECT_TRUE(contains(css, Timing::selection.cssTransition("outline-color")));
}

TEST(ThemeCss, ColorNames) {
    EXPECT_EQ(ThemeCss::colorName(Theme::Chrome::barFill), "@qv_chrome_bar_fill");
    EXPECT_EQ(ThemeCss::colorName(Theme::focusRing), "@qv_focus_ring");
}

}  // namespace
}  // namespace qv
