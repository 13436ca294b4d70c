#include "DesignSystem/Components/Typography.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "DesignSystem/Components/ThemeCssProvider.h"
#include "DesignSystem/TextStyle.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

TEST(Typography, BundledFaceIsTheAppFamily) {
    // The build ships Hanken Grotesk; the first preference is not installed anywhere here.
    ASSERT_TRUE(Typography::resolvedFamily().has_value());
    EXPECT_EQ(*Typography::resolvedFamily(), "Hanken Grotesk");

    Pango::FontDescription font = Typography::font(13, FontWeight::Semibold);
    EXPECT_EQ(font.get_family(), "Hanken Grotesk");
    EXPECT_EQ(static_cast<int>(font.get_weight()), 600);
    EXPECT_TRUE(font.get_size_is_absolute());
    EXPECT_EQ(font.get_size(), 13 * PANGO_SCALE);
    EXPECT_EQ(static_cast<int>(Typography::font(10.5, FontWeight::UltraLight).get_weight()), 100);
}

TEST(Typography, CachedFontsAreMadeOnceAndMissingFamiliesAreNotStored) {
    Typography::registerBundledFonts();
    auto first = Typography::cachedFont("Hanken Grotesk", 12, FontWeight::Medium);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Typography::cachedFont("Hanken Grotesk", 12, FontWeight::Medium), first);
    EXPECT_EQ(first->get_family(), "Hanken Grotesk");
    EXPECT_EQ(static_cast<int>(first->get_weight()), 500);

    std::size_t stored = Typography::cache().size();
    EXPECT_EQ(Typography::cachedFont("No Such Family Anywhere", 12, FontWeight::Regular), nullptr);
    EXPECT_EQ(Typography::cache().size(), stored);
}

TEST(Typography, WidthsAreWholePointsAndFollowTheText) {
    EXPECT_EQ(Typography::width("", 13), 0);
    double command = Typography::width("Command", 13);
    double commandCenter = Typography::width("Command center", 13);
    EXPECT_GT(command, 20);
    EXPECT_EQ(command, std::ceil(command));
    EXPECT_GT(commandCenter, command);
    EXPECT_GT(Typography::width("Command", 26), command * 1.8);
    // The weight reaches the measurement: this face's heavy cut is narrower than its regular.
    EXPECT_NE(Typography::width("Command", 13, FontWeight::Heavy), command);
}

// Labels take their type from the text-style classes; each must give exactly the font the app
// font of its size and weight is, or a label moved onto a class would change on screen.
TEST(Typography, TextStyleClassesGiveLabelsTheAppFont) {
    ThemeCssProvider::install();
    Gtk::Window window;
    Gtk::Box column(Gtk::Orientation::VERTICAL, 0);
    std::vector<std::unique_ptr<Gtk::Label>> labels;
    for (const TextStyle& style : TextStyle::all()) {
        labels.push_back(std::make_unique<Gtk::Label>("Sites"));
        labels.back()->add_css_class(std::string(style.cssClass));
        column.append(*labels.back());
    }
    // Inside a bold parent, as a button's label is: the class, not the parent, sets the weight.
    column.add_css_class("qv-sample-bold");
    auto bold = Gtk::CssProvider::create();
    bold->load_from_data(".qv-sample-bold { font-weight: 800; font-size: 30px; }");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), bold,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    window.set_child(column);
    window.present();

    auto fontOf = [](Gtk::Label& label) {
        return label.get_pango_context()->get_font_description();
    };
    auto matches = [&](size_t i) {
        const TextStyle& style = TextStyle::all()[i];
        const Pango::FontDescription expected = Typography::font(style.size, style.weight);
        const Pango::FontDescription shown = fontOf(*labels[i]);
        return shown.get_family() == expected.get_family() &&
               shown.get_weight() == expected.get_weight() &&
               shown.get_size() == expected.get_size() &&
               shown.get_size_is_absolute() == expected.get_size_is_absolute();
    };
    // Styles are worked out on a frame: wait for them all, then name any that differs.
    test::spinUntil([&] {
        for (size_t i = 0; i < labels.size(); ++i) {
            if (!matches(i)) return false;
        }
        return true;
    });
    for (size_t i = 0; i < labels.size(); ++i) {
        const TextStyle& style = TextStyle::all()[i];
        SCOPED_TRACE(std::string(style.cssClass));
        const Pango::FontDescription expected = Typography::font(style.size, style.weight);
        const Pango::FontDescription shown = fontOf(*labels[i]);
        EXPECT_EQ(shown.get_family(), expected.get_family());
        EXPECT_EQ(static_cast<int>(shown.get_weight()), static_cast<int>(expected.get_weight()));
        EXPECT_EQ(shown.get_size(), expected.get_size());
        EXPECT_TRUE(shown.get_size_is_absolute());
    }
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), bold);
    window.unset_child();
}

TEST(Typography, MissingFolderRegistersNothing) {
    EXPECT_EQ(Typography::registerFontFolder("/nonexistent/quorvane/fonts"), 0);
}

}  // namespace
}  // namespace qv
