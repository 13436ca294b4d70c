/*
 * Checks the two directions between Color and text: Color::fromHex reading hex digits, and css()
 * and description() writing a colour out. Input that does not parse must come back as an empty
 * optional, and the CSS form must stay the same under a locale with a decimal comma.
 */
#include "DesignSystem/Color.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qv {
namespace {

TEST(Color, ParsesSixAndEightDigitHex) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    // One leading "#" is optional and a last pair of digits is the alpha, so 80 means 128 / 255.
    // Space is dropped at the ends but not between digits, and other lengths than six or eight
    // digits are refused.
    const Case kCases[] = {
        {"#5368E8", Color::rgb(0x5368E8)},
        {"5368E8", Color::rgb(0x5368E8)},
        {" \t#aabbcc\n", Color::rgb(0xAABBCC)},
        {"\xC2\xA0#AaBbCc\xE2\x80\xA8", Color::rgb(0xAABBCC)},  // Unicode spaces around it
        {"#33B8C780", Color::rgb(0x33B8C7, 128.0 / 255.0)},
        {"000000ff", Color::rgb(0x000000, 1.0)},
        {"#FFFFFF00", Color::rgb(0xFFFFFF, 0.0)},
        {"##5368E8", std::nullopt},
        {"#5368E", std::nullopt},
        {"#5368E8A", std::nullopt},
        {"#5368E8A0B", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#5368G8", std::nullopt},
        {"0x5368E8", std::nullopt},  // "0x" takes two digit places and "x" is no digit
        {"+53680E", std::nullopt},
        {"-5368E8", std::nullopt},
        {"53 68E8", std::nullopt},
        {"5368E8#", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals keeps black, as in "000000ff", apart from a failed parse.
        EXPECT_EQ(Color::fromHex(c.text), c.expected);
    }
}

TEST(Color, CssTextIgnoresTheLocale) {
    // GTK switches the C locale to the user's, where a comma may be the decimal separator.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // Formatting that followed a German locale would write 0,28, and the comma would split the CSS
    // argument in two.
    EXPECT_EQ(Color::rgb(0x5368E8, 0.28).css(), "rgba(83,104,232,0.28)");
    EXPECT_EQ(Color::rgb(0xFFFFFF).css(), "rgba(255,255,255,1)");
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, so a failure still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Color, DescriptionShowsHexAndAlpha) {
    // Digits are padded and upper case whatever the literal looked like, and an alpha of 1 is left
    // out.
    EXPECT_EQ(Color::rgb(0x0a0b0c).description(), "#0A0B0C");
    EXPECT_EQ(Color::rgb(0xFFFFFF, 0.12).description(), "#FFFFFF at 0.12");
}

}  // namespace
}  // namespace qv
