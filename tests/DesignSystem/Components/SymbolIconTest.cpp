#include "DesignSystem/Components/SymbolIcon.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "DesignSystem/Components/RenderProbe.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "DesignSystem/SymbolMap.h"
#include "DesignSystem/SymbolNamesInUse.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

const std::string kGeneric = std::string(SymbolMap::genericIconName) + "-symbolic";

TEST(SymbolIcon, EveryNameInUseResolvesToAnIconTheThemeHas) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    for (std::string_view symbol : test::kSymbolNamesInUse) {
        std::string name = SymbolIcon::iconName(symbol);
        EXPECT_NE(name, kGeneric) << symbol << " falls back to the generic icon";
        EXPECT_TRUE(theme->has_icon(name)) << symbol << " -> " << name;
    }
}

TEST(SymbolIcon, EveryBundledIconIsInTheResourceBundle) {
    std::set<std::string> bundled{std::string(SymbolMap::genericIconName)};
    for (const SymbolMap::Entry& entry : SymbolMap::entries()) {
        if (entry.iconName.starts_with("qv-")) bundled.insert(std::string(entry.iconName));
    }
    for (const std::string& name : bundled) {
        std::string path =
            std::string(SymbolIcon::resourcePath) + "/scalable/actions/" + name + "-symbolic.svg";
        GBytes* bytes =
            g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        EXPECT_NE(bytes, nullptr) << path;
        if (bytes) g_bytes_unref(bytes);
    }
}

TEST(SymbolIcon, UnknownNamesShowTheGenericIcon) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    for (std::string_view symbol : {"", "no.such.symbol", "folder.fill.fill"}) {
        EXPECT_EQ(SymbolIcon::iconName(symbol), kGeneric) << symbol;
    }
    EXPECT_TRUE(theme->has_icon(kGeneric));
    Gtk::Image* image = SymbolIcon::image("no.such.symbol", 24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::string(image->get_icon_name()), kGeneric);
    EXPECT_EQ(image->get_pixel_size(), 24);
    g_object_ref_sink(image->gobj());
    g_object_unref(image->gobj());
}

// Renders every symbol in use, tinted with the primary text colour, in both appearances
// (design-samples/icons-*.png), and checks that each one actually draws in that colour.
TEST(SymbolIcon, IconsRenderInTheTextColourInBothAppearances) {
    ThemeCssProvider::install();
    auto rules = Gtk::CssProvider::create();
    rules->load_from_data(
        ".qv-sample-canvas { background-color: @qv_canvas; }\n"
        ".qv-sample-icon { color: @qv_text_primary; }\n");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), rules,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    Gtk::FlowBox grid;
    grid.set_max_children_per_line(16);
    grid.set_min_children_per_line(16);
    grid.set_selection_mode(Gtk::SelectionMode::NONE);
    grid.set_margin(12);
    std::vector<Gtk::Image*> images;
    for (std::string_view symbol : test::kSymbolNamesInUse) {
        Gtk::Image* image = SymbolIcon::image(symbol, 24);
        image->add_css_class("qv-sample-icon");
        image->set_tooltip_text(std::string(symbol));
        image->set_margin(6);
        grid.append(*image);
        images.push_back(image);
    }
    Gtk::Box frame;
    frame.add_css_class("qv-sample-canvas");
    frame.append(grid);
    test::RenderProbe probe(frame);

    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        bool dark = appearance == Appearance::Dark;
        adw_style_manager_set_color_scheme(
            adw_style_manager_get_default(),
            dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        Color ink = Theme::resolve(Theme::textPrimary, appearance);
        // Pixels of the last rendering in the ink colour within the image, or -1 when it has
        // no place in the frame.
        auto inkedPixels = [&](Gtk::Image* image) {
            graphene_rect_t b;
            if (!gtk_widget_compute_bounds(GTK_WIDGET(image->gobj()), GTK_WIDGET(frame.gobj()),
                                           &b)) {
                return -1;
            }
            int inked = 0;
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 24; ++x) {
                    test::Pixel p = probe.pixelAt(static_cast<int>(b.origin.x) + x,
                                                  static_cast<int>(b.origin.y) + y);
                    if (test::near(p, ink, 12)) ++inked;
                }
            }
            return inked;
        };
        auto everyIconInked = [&] {
            return std::all_of(images.begin(), images.end(),
                               [&](Gtk::Image* image) { return inkedPixels(image) > 6; });
        };
        ASSERT_NE(probe.renderUntil(frame, everyIconInked), nullptr);
        probe.save(dark ? "icons-dark" : "icons-light");
        for (std::size_t i = 0; i < images.size(); ++i) {
            const int inked = inkedPixels(images[i]);
            ASSERT_GE(inked, 0) << test::kSymbolNamesInUse[i] << " has no place in the frame";
            EXPECT_GT(inked, 6) << test::kSymbolNamesInUse[i] << (dark ? " dark" : " light")
                                << " draws nothing in the text colour";
        }
    }
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                       ADW_COLOR_SCHEME_FORCE_LIGHT);
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), rules);
}

}  // namespace
}  // namespace qv
