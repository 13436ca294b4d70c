/*
 * Checks that the text styles each have a CSS class and a look of their own, and that the CSS
 * built from them writes out size and weight in full, naming a font family only when one is given.
 */
#include "DesignSystem/TextStyle.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

TEST(TextStyleTest, EveryStyleIsOneDistinctClassOfTheAppScale) {
    std::set<std::string_view> classes;
    std::set<std::pair<double, int>> looks;
    for (const TextStyle& style : TextStyle::all()) {
        SCOPED_TRACE(std::string(style.cssClass));
        EXPECT_TRUE(style.cssClass.starts_with("qv-type-"));
        EXPECT_TRUE(classes.insert(style.cssClass).second);
        // Two names for one look would leave views to pick between them.
        EXPECT_TRUE(looks.insert({style.size, static_cast<int>(style.weight)}).second);
    }
}

TEST(TextStyleTest, RulesSetFamilySizeAndAnExplicitWeight) {
    // The expected texts are matched as substrings, so the last one can stop after the size. Its
    // family, A"B\C, needs a backslash before the quote and another before its own backslash, or
    // the quote would end the CSS string early.
    struct Case {
        std::optional<std::string> family;
        std::string_view expected;
    } cases[] = {
        {"Hanken Grotesk",
         ".qv-type-tag { font-family: \"Hanken Grotesk\"; font-size: 10.5px; font-weight: 600; }"},
        // Regular is written out: a label inside a bold parent would otherwise inherit bold.
        {"Hanken Grotesk",
         ".qv-type-footnote { font-family: \"Hanken Grotesk\"; font-size: 11px; font-weight: "
         "400; }"},
        {std::nullopt, ".qv-type-heading { font-size: 13px; font-weight: 600; }"},
        {"A\"B\\C", ".qv-type-title { font-family: \"A\\\"B\\\\C\"; font-size: 17px;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected));
        const std::string css = TextStyle::css(c.family);
        EXPECT_NE(css.find(c.expected), std::string::npos) << css;
        EXPECT_EQ(css.find("font-family") != std::string::npos, c.family.has_value());
    }
}

}  // namespace
}  // namespace qv
