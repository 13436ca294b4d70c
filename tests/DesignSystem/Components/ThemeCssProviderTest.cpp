#include "DesignSystem/Components/ThemeCssProvider.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <optional>
#include <utility>

#include "DesignSystem/Components/RenderProbe.h"
#include "DesignSystem/ThemeCss.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

void useScheme(AdwColorScheme scheme) {
    AdwStyleManager* manager = adw_style_manager_get_default();
    adw_style_manager_set_color_scheme(manager, scheme);
    const bool dark = scheme == ADW_COLOR_SCHEME_FORCE_DARK;
    test::waitFor([&] { return bool(adw_style_manager_get_dark(manager)) == dark; },
                  dark ? "the dark appearance" : "the light appearance");
}

// Rules of another style sheet, the way the application's own CSS uses the token colours.
Glib::RefPtr<Gtk::CssProvider> installSampleRules() {
    std::string css =
        ".qv-sample-canvas { background-color: @qv_canvas; }\n"
        ".qv-sample-label { color: @qv_secondary_text; font-size: 9px; }\n";
    for (const ThemeTokenEntry& entry : Theme::tokens()) {
        css += ".qv-swatch-" + std::string(entry.cssName) +
               " { background-color: " + ThemeCss::colorName(entry.token) +
               "; min-width: 64px; min-height: 30px; }\n";
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
}

Color over(Color top, Color bottom) {
    auto mix = [&](int a, int b) {
        return static_cast<std::uint8_t>(std::lround(top.alpha * a + (1 - top.alpha) * b));
    };
    return Color{mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue),
                 1.0};
}

TEST(ThemeCssProvider, FollowsTheStyleManagerBetweenLightAndDark) {
    ThemeCssProvider::install();
    ThemeCssProvider::install();  // a second call changes nothing
    int changes = 0;
    sigc::connection connection = ThemeCssProvider::onAppearanceChanged([&] { ++changes; });

    useScheme(ADW_COLOR_SCHEME_FORCE_LIGHT);
    EXPECT_EQ(ThemeCssProvider::appearance(), Appearance::Light);
    int before = changes;
    useScheme(ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_EQ(ThemeCssProvider::appearance(), Appearance::Dark);
    EXPECT_EQ(changes, before + 1);
    useScheme(ADW_COLOR_SCHEME_FORCE_DARK);
    EXPECT_EQ(changes, before + 1) << "no change, no signal";
    useScheme(ADW_COLOR_SCHEME_FORCE_LIGHT);
    EXPECT_EQ(changes, before + 2);
    connection.disconnect();
}

// Renders one swatch per token in both appearances (design-samples/tokens-*.png) and checks that
// each reaches the screen with its own value, through the rules of another style sheet.
TEST(ThemeCssProvider, EveryTokenRendersWithItsValueInBothAppearances) {
    ThemeCssProvider::install();
    auto rules = installSampleRules();

    Gtk::Grid grid;
    grid.set_row_spacing(4);
    grid.set_column_spacing(10);
    std::vector<Gtk::Box*> swatches;
    int index = 0;
    for (const ThemeTokenEntry& entry : Theme::tokens()) {
        auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        auto* swatch = Gtk::make_managed<Gtk::Box>();
        swatch->add_css_class("qv-swatch-" + std::string(entry.cssName));
        auto* label = Gtk::make_managed<Gtk::Label>(std::string(entry.cssName));
        label->add_css_class("qv-sample-label");
        label->set_xalign(0);
        cell->append(*swatch);
        cell->append(*label);
        grid.attach(*cell, index % 6, index / 6);
        swatches.push_back(swatch);
        ++index;
    }
    // The canvas shows around the swatches, so it is a padding of the grid's own background.
    Gtk::Box frame;
    frame.add_css_class("qv-sample-canvas");
    grid.set_margin(12);
    frame.append(grid);
    test::RenderProbe probe(frame);

    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        bool dark = appearance == Appearance::Dark;
        useScheme(dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        Color canvas = Theme::resolve(Theme::canvas, appearance);
        // The colour at the middle of a swatch's left part in the last rendering, and the one
        // it should have; nothing when the swatch has no place in the frame.
        auto swatchColours = [&](std::size_t i) -> std::optional<std::pair<test::Pixel, Color>> {
            graphene_rect_t bounds;
            if (!gtk_widget_compute_bounds(GTK_WIDGET(swatches[i]->gobj()),
                                           GTK_WIDGET(frame.gobj()), &bounds)) {
                return std::nullopt;
            }
            test::Pixel pixel = probe.pixelAt(static_cast<int>(bounds.origin.x + 20),
                                              static_cast<int>(bounds.origin.y + 10));
            return std::pair{pixel, over(Theme::tokens()[i].color.resolve(appearance), canvas)};
        };
        auto everySwatchRight = [&] {
            for (std::size_t i = 0; i < swatches.size(); ++i) {
                auto colours = swatchColours(i);
                if (!colours || !test::near(colours->first, colours->second)) return false;
            }
            return true;
        };
        ASSERT_NE(probe.renderUntil(frame, everySwatchRight), nullptr);
        probe.save(dark ? "tokens-dark" : "tokens-light");
        for (std::size_t i = 0; i < swatches.size(); ++i) {
            const ThemeTokenEntry& entry = Theme::tokens()[i];
            auto colours = swatchColours(i);
            ASSERT_TRUE(colours) << entry.cssName << " has no place in the frame";
            const auto& [pixel, expected] = *colours;
            EXPECT_TRUE(test::near(pixel, expected))
                << entry.cssName << (dark ? " dark: " : " light: ") << test::describe(pixel)
                << " expected " << expected.description();
        }
    }
    useScheme(ADW_COLOR_SCHEME_FORCE_LIGHT);
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), rules);
}

// A sheet is a window of its own on the stock window background. It must be the canvas the main
// window's screens draw on, in both appearances, not the stock theme's grey (#242424 in dark
// beside our black).
TEST(ThemeCssProvider, SheetsSitOnTheCanvasOfTheWindows) {
    ThemeCssProvider::install();
    Gtk::Box content;
    Gtk::Label text("Add Website");
    text.set_margin(40);
    content.append(text);
    test::RenderProbe probe(content);
    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        const bool dark = appearance == Appearance::Dark;
        useScheme(dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        const Color canvas = Theme::resolve(Theme::canvas, appearance);
        ASSERT_NE(probe.renderUntil(probe.window(),
                                    [&] { return test::near(probe.pixelAt(4, 4), canvas); }),
                  nullptr);
        EXPECT_TRUE(test::near(probe.pixelAt(4, 4), canvas))
            << (dark ? "dark: " : "light: ") << test::describe(probe.pixelAt(4, 4)) << " is not "
            << canvas.description();
    }
    useScheme(ADW_COLOR_SCHEME_FORCE_LIGHT);
}

}  // namespace
}  // namespace qv
