#include "DesignSystem/Components/Typography.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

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

TEST(Typography, LabelsTakeTheAppFont) {
    Gtk::Label label("Sites");
    Typography::apply(label, 12, FontWeight::Semibold);
    Pango::AttrList attributes = label.get_attributes();
    ASSERT_TRUE(attributes.gobj() != nullptr);
    Pango::AttrIter iter = attributes.get_iter();
    Pango::FontDescription font = iter.get_font_desc();
    EXPECT_EQ(font.get_family(), "Hanken Grotesk");
    EXPECT_EQ(static_cast<int>(font.get_weight()), 600);
}

TEST(Typography, MissingFolderRegistersNothing) {
    EXPECT_EQ(Typography::registerFontFolder("/nonexistent/quorvane/fonts"), 0);
}

}  // namespace
}  // namespace qv
