#include "DesignSystem/Components/SymbolIcon.h"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <gtkmm/grid.h>
#include <algorithm>

#include "DesignSystem/Components/RenderProbe.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "DesignSystem/SymbolMap.h"
#include "DesignSystem/SymbolNamesInUse.h"
#include "Support/ProcessMaps.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

const std::string kGeneric = std::string(SymbolMap::genericIconName) + "-symbolic";

// The app's colours and the samples' canvas and icon colour, for as long as a test runs.
struct SampleStyles {
    Glib::RefPtr<Gtk::CssProvider> rules = Gtk::CssProvider::create();
    SampleStyles() {
        ThemeCssProvider::install();
        rules->load_from_data(
            ".qv-sample-canvas { background-color: @qv_canvas; }\n"
            ".qv-sample-icon { color: @qv_text_primary; }\n");
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), rules,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    ~SampleStyles() {
        Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), rules);
    }
    SampleStyles(const SampleStyles&) = delete;
    SampleStyles& operator=(const SampleStyles&) = delete;
};

// Ours come from the resource bundle, never through the icon theme, so each must be a document
// we fill ourselves; the others are the stock theme's.
TEST(SymbolIcon, EveryNameInUseResolvesToAnIcon) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    for (std::string_view symbol : test::kSymbolNamesInUse) {
        std::string name = SymbolIcon::iconName(symbol);
        EXPECT_NE(name, kGeneric) << symbol << " falls back to the generic icon";
        if (name.starts_with("qv-")) {
            EXPECT_NE(symbol::bundledSymbol(name), nullptr) << symbol << " -> " << name;
        } else {
            EXPECT_TRUE(theme->has_icon(name)) << symbol << " -> " << name;
        }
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
    EXPECT_NE(symbol::bundledSymbol(kGeneric), nullptr);
    Gtk::Image* image = SymbolIcon::image("no.such.symbol", 24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(symbol::iconName(*image), kGeneric);
    EXPECT_EQ(image->get_pixel_size(), 24);
    g_object_ref_sink(image->gobj());
    g_object_unref(image->gobj());
}

// Renders every symbol in use, tinted with the primary text colour, in both appearances
// (design-samples/icons-*.png), and checks that each one actually draws in that colour.
TEST(SymbolIcon, IconsRenderInTheTextColourInBothAppearances) {
    const SampleStyles styles;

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
}

// Our drawing of an icon against the toolkit's, side by side in the same colour: every symbol
// in use, at the sizes the screens use (16 is where the stock theme has hand-drawn bitmaps,
// which stay the toolkit's). Antialiasing may round differently along an edge, never more.
TEST(SymbolIcon, IconsWeDrawLookAsTheToolkitDrawsThem) {
    const SampleStyles styles;
    // The toolkit draws ours by name once the theme has our folder (the program keeps it out).
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    const std::vector<std::string> themeFolders = theme->get_resource_path();
    SymbolIcon::addBundledFolder(theme->gobj());
    struct Restore {
        Glib::RefPtr<Gtk::IconTheme> theme;
        std::vector<std::string> folders;
        ~Restore() { theme->set_resource_path(folders); }
    } restore{theme, themeFolders};
    struct Pair {
        std::string_view symbol;
        int size;
        Gtk::Image* ours;
        Gtk::Image* theirs;
    };
    std::vector<Pair> pairs;
    Gtk::Grid grid;
    grid.set_margin(4);
    grid.set_column_spacing(4);
    grid.set_row_spacing(4);
    const int sizes[] = {10, 13, 16, 24};
    int row = 0;
    int column = 0;
    for (std::string_view symbol : test::kSymbolNamesInUse) {
        for (int size : sizes) {
            Gtk::Image* ours = SymbolIcon::image(symbol, size);
            auto* theirs = Gtk::make_managed<Gtk::Image>();
            theirs->set_from_icon_name(SymbolIcon::iconName(symbol));
            theirs->set_pixel_size(size);
            for (Gtk::Image* image : {ours, theirs}) {
                image->add_css_class("qv-sample-icon");
                image->set_halign(Gtk::Align::START);
                image->set_valign(Gtk::Align::START);
            }
            grid.attach(*ours, column, row);
            grid.attach(*theirs, column + 1, row);
            pairs.push_back({symbol, size, ours, theirs});
            column += 2;
        }
        if (column >= 32) {
            column = 0;
            ++row;
        }
    }
    Gtk::Box frame;
    frame.add_css_class("qv-sample-canvas");
    frame.append(grid);
    test::RenderProbe probe(frame);

    for (Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        const bool dark = appearance == Appearance::Dark;
        adw_style_manager_set_color_scheme(
            adw_style_manager_get_default(),
            dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT);
        const Color canvas = Theme::resolve(Theme::canvas, appearance);
        auto origin = [&](Gtk::Image* image) {
            graphene_rect_t b{};
            EXPECT_TRUE(
                gtk_widget_compute_bounds(GTK_WIDGET(image->gobj()), GTK_WIDGET(frame.gobj()), &b));
            return std::pair{static_cast<int>(b.origin.x), static_cast<int>(b.origin.y)};
        };
        // The canvas shows in the frame's margin: once it has the scheme's colour, so do the
        // icons, which change in the same frame.
        ASSERT_NE(probe.renderUntil(frame, [&] { return test::near(probe.pixelAt(0, 0), canvas); }),
                  nullptr);
        probe.save(dark ? "icons-ours-and-toolkit-dark" : "icons-ours-and-toolkit-light");
        for (const Pair& pair : pairs) {
            auto [ox, oy] = origin(pair.ours);
            auto [tx, ty] = origin(pair.theirs);
            int largest = 0;
            int differing = 0;
            int inked = 0;
            for (int y = 0; y < pair.size; ++y) {
                for (int x = 0; x < pair.size; ++x) {
                    test::Pixel a = probe.pixelAt(ox + x, oy + y);
                    test::Pixel b = probe.pixelAt(tx + x, ty + y);
                    const int d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                            std::abs(a.blue - b.blue)});
                    largest = std::max(largest, d);
                    if (d > 8) ++differing;
                    if (!test::near(b, canvas, 8)) ++inked;
                }
            }
            const std::string what = std::string(pair.symbol) + " at " + std::to_string(pair.size) +
                                     (dark ? " dark" : " light");
            EXPECT_GT(inked, 0) << what << ": the toolkit drew nothing to compare with";
            EXPECT_LE(largest, 16) << what;
            EXPECT_LE(differing, 4) << what << ": " << differing << " pixels differ";
        }
    }
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(),
                                       ADW_COLOR_SCHEME_FORCE_LIGHT);
}

// An icon whose document we do not read is drawn by the toolkit, which loads its SVG renderer
// for it then, and not before.
TEST(SymbolIcon, IconsWeDoNotReadAreDrawnByTheToolkit) {
    const SampleStyles styles;
    Gtk::Box frame;
    // At 15 pixels the toolkit would render the plain icon from its SVG document too.
    Gtk::Image* plain = SymbolIcon::image("folder", 15);
    frame.append(*plain);
    test::RenderProbe probe(frame);
    EXPECT_FALSE(test::libraryMapped("librsvg")) << "a plain icon loaded the SVG renderer";

    // At 20 pixels the theme has no bitmap of it, so the toolkit renders its SVG document. None
    // of the icons in use is drawn so; this one transforms its shapes.
    auto* styled = Gtk::make_managed<Gtk::Image>();
    styled->set_pixel_size(20);
    symbol::show(*styled, "preferences-desktop-appearance-symbolic");
    styled->add_css_class("qv-sample-icon");
    frame.append(*styled);
    const Color ink = Theme::resolve(Theme::textPrimary, Appearance::Light);
    auto inked = [&] {
        graphene_rect_t b{};
        if (!gtk_widget_compute_bounds(GTK_WIDGET(styled->gobj()), GTK_WIDGET(frame.gobj()), &b)) {
            return 0;
        }
        int count = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (test::near(probe.pixelAt(static_cast<int>(b.origin.x) + x,
                                             static_cast<int>(b.origin.y) + y),
                               ink, 12)) {
                    ++count;
                }
            }
        }
        return count;
    };
    ASSERT_NE(probe.renderUntil(frame, [&] { return inked() > 6; }), nullptr);
    EXPECT_GT(inked(), 6) << "the toolkit's icon draws nothing in the text colour";
    EXPECT_TRUE(test::libraryMapped("librsvg"))
        << "the toolkit drew a transformed SVG without its renderer";
}

}  // namespace
}  // namespace qv
