#include "DesignSystem/Components/Typography.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <thread>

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

TEST(Typography, CacheHandsOutOneFontPerKeyAndStoresNoMiss) {
    Typography::registerBundledFonts();
    FontCache cache;
    auto first = cache.font("Hanken Grotesk", 12, FontWeight::Medium);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.font("Hanken Grotesk", 12, FontWeight::Medium), first);
    // A custom weight shares regular's entry.
    auto regular = cache.font("Hanken Grotesk", 12, FontWeight::Regular);
    EXPECT_EQ(cache.font("Hanken Grotesk", 12, static_cast<FontWeight>(450)), regular);
    EXPECT_EQ(cache.size(), 2u);

    EXPECT_EQ(cache.font("No Such Family Anywhere", 12, FontWeight::Regular), nullptr);
    EXPECT_EQ(cache.size(), 2u);

    // Hits from several threads all see the same font.
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (cache.font("Hanken Grotesk", 12, FontWeight::Medium) != first) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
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
