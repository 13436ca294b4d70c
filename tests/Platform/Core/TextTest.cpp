#include "Platform/Core/Text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qv {
namespace {

TEST(TextTest, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  hi  ", "hi"},
        {"\t\n\r\v\f hi \r\n", "hi"},
        {"\xc2\x85hi\xc2\xa0", "hi"},          // NEL and no-break space
        {"\xe3\x80\x80hi\xe2\x80\xa8", "hi"},  // ideographic space, line separator
        {"\xe2\x80\x8bhi", "\xe2\x80\x8bhi"},  // zero-width space is not white space
        {"a b", "a b"},
        {"   ", ""},
        {"", ""},
        {" \xff ", "\xff"},  // invalid bytes survive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::trim(c.in), c.out);
        // Blank exactly when trimming leaves nothing.
        EXPECT_EQ(text::isBlank(c.in), c.out.empty());
    }
}

TEST(TextTest, LowerCaseIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    EXPECT_EQ(text::toLower("TITLE Ä Σ"), "title ä σ");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text::toLower("A\xffZ"), "a\xffz");
}

TEST(TextTest, SplitLinesTreatsCrlfAsOneBreak) {
    using V = std::vector<std::string>;
    EXPECT_EQ(text::splitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(text::splitLines("a\n"), (V{"a", ""}));
    EXPECT_EQ(text::splitLines(""), (V{""}));
    EXPECT_EQ(text::splitLines("\r\n\r\n"), (V{"", "", ""}));
}

TEST(TextTest, GraphemePrefixKeepsClustersWhole) {
    // e + combining acute, a family emoji (ZWJ sequence) and a flag count as one character each.
    const std::string s =
        "e\xcc\x81"
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
        "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"
        "x";
    EXPECT_EQ(text::graphemeCount(s), 4u);
    EXPECT_EQ(text::graphemePrefix(s, 1), "e\xcc\x81");
    EXPECT_EQ(text::graphemePrefix(s, 3), s.substr(0, s.size() - 1));
    EXPECT_EQ(text::graphemePrefix(s, 10), s);
    EXPECT_EQ(text::graphemePrefix("", 3), "");
    EXPECT_EQ(text::graphemePrefix("ab\xff", 3), "ab\xef\xbf\xbd");
}

TEST(TextTest, OutsideTextIsMadeFitForLabelsAndMarkup) {
    struct Case {
        std::string in;
        std::string display;
        std::string markup;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"caf\xE9 <b>&</b>", "caf\uFFFD <b>&</b>", "caf\uFFFD &lt;b&gt;&amp;&lt;/b&gt;"},
        {"\xC3", "\uFFFD", "\uFFFD"},  // cut in the middle of a character
        {"'\"", "'\"", "&apos;&quot;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::forDisplay(c.in), c.display);
        EXPECT_EQ(text::forMarkup(c.in), c.markup);
        EXPECT_TRUE(text::isValidUtf8(text::forMarkup(c.in)));
    }
}

}  // namespace
}  // namespace qv
