#include "DesignSystem/ThemeCss.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(contains(ThemeCss::build(Appearance::Dark),
                         "@define-color qv_border_subtle rgba(255,255,255,0.12);"));
    EXPECT_TRUE(contains(ThemeCss::build(Appearance::Light),
                         "@define-color qv_border_subtle rgba(227,229,232,1);"));
}

TEST(ThemeCss, CardAndElevationRules) {
    std::string css = ThemeCss::build(Appearance::Light);
    EXPECT_TRUE(contains(css, "background-color: @qv_elevated_surface;"));
    EXPECT_TRUE(contains(css, "border-radius: 13px;"));
    EXPECT_TRUE(contains(css,
                         "inset 0 0 0 1px @qv_border_subtle, 0px 1px 3px @qv_shadow_ambient, "
                         "0px 5px 24px @qv_shadow_key;"));
    EXPECT_TRUE(contains(css,
                         "0px 1px 4px @qv_shadow_ambient_raised, "
                         "0px 8px 36px @qv_shadow_key_raised;"));
    EXPECT_TRUE(contains(css, "@define-color accent_bg_color @qv_accent;"));
}

TEST(ThemeCss, ColorNames) {
    EXPECT_EQ(ThemeCss::colorName(Theme::Chrome::barFill), "@qv_chrome_bar_fill");
    EXPECT_EQ(ThemeCss::colorName(Theme::focusRing), "@qv_focus_ring");
}

}  // namespace
}  // namespace qv
