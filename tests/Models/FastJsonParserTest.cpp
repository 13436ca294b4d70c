/*
 * Checks that parseJsonFast() and forEachArrayElement() accept the same texts as parseJson() and
 * build the same values. Most inputs go through expectAgrees(), which runs all three over one text
 * and compares the outcomes, so a case needs no expected value of its own. The other tests state
 * their results outright: a bare NUL, a callback that stops the walk, and nesting too deep to
 * accept.
 */
#include "Models/FastJsonParser.h"

#include <gtest/gtest.h>

#include <string>

#include "Models/SavedConversation.h"

namespace qv {
namespace {

// The fast parser must agree with parseJson() on what it accepts and on the value it builds.
void expectAgrees(std::string_view text) {
    // A failure shows at most the first 80 bytes, which keeps the message readable for the long
    // conversation text.
    SCOPED_TRACE(std::string(text.substr(0, 80)));
    std::optional<Json> reference = parseJson(text);
    std::optional<Json> fast = parseJsonFast(text);
    // A failed ASSERT leaves only this helper, so the caller goes on to its next case. It also
    // keeps the code below from dereferencing an empty reference.
    ASSERT_EQ(fast.has_value(), reference.has_value());
    if (fast) {
        EXPECT_EQ(dumpJson(*fast), dumpJson(*reference));
        // Equal dumps don't prove that both parsers chose the same kind of value, so the outermost
        // type is compared as well.
        EXPECT_EQ(fast->type(), reference->type());
    }
    // Element by element, an array reads the same; anything else is refused.
    Json elements = Json::array();
    const bool all = forEachArrayElement(text, [&](Json&& element) {
        elements.push_back(std::move(element));
        return true;
    });
    // An empty array counts as a complete walk with no calls, so "[]" gives true and an empty
    // list. A text such as "[1,]" must give false even if 1 was already handed over, which is why
    // the elements are compared only after a full walk.
    EXPECT_EQ(all, fast && fast->is_array());
    if (all) {
        EXPECT_EQ(dumpJson(elements), dumpJson(*fast));
    }
}

TEST(FastJsonParserTest, AgreesWithTheReferenceParser) {
    // These are std::string rather than const char* because the last two rows hold a NUL byte.
    // Their explicit lengths, 7 and 4, count it; without them the text would end there. The long
    // integers sit on the edges of 64 bits: 18446744073709551615 is the largest unsigned value and
    // -9223372036854775808 the smallest signed one.
    const std::string cases[] = {
        "",
        " ",
        "null",
        "true",
        "false",
        "nul",
        "tru",
        "True",
        "0",
        "-0",
        "1",
        "-1",
        "01",
        "1.",
        ".5",
        "1.5",
        "-1.5e3",
        "1E+2",
        "1e",
        "1e-",
        "+1",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e400",
        "-1e400",
        "1e-400",
        "123456789012345678901234567890",
        "0.1e1",
        "2.5E-3",
        R"("")",
        R"("abc")",
        R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u00e9\u4E2D")",
        R"("\ud83d\ude00")",
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        R"("\u12")",
        R"("\x")",
        "\"tab\there\"",
        "\"nl\nhere\"",
        "\"\xC3\xA9\"",
        "\"\xC3\"",
        "\"\xff\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\xAC\"",
        "\"unterminated",
        "[]",
        "[ ]",
        "[1,]",
        "[,1]",
        "[1 2]",
        "[1,[2,[3]]]",
        "{}",
        "{ }",
        R"({"a":1})",
        R"({"a":1,})",
        R"({"a"})",
        R"({"a":})",
        R"({a:1})",
        R"({"a":1 "b":2})",
        R"({"b":1,"a":2,"b":3})",
        R"({"x":{"y":[true,false,null]}})",
        "[1] x",
        "[1]]",
        " \t\r\n[1]\n ",
        "\xEF\xBB\xBF[1]",
        "[\"\\u0000\"]",
        "{\"\":0}",
        std::string("[\"a\0b\"]", 7),
        std::string("[1\0]", 4),
    };
    for (const std::string& text : cases) {
        expectAgrees(text);
    }
}

// The one rule of the tape reader where parseJson() takes a NUL for the end of the input.
TEST(FastJsonParserTest, RefusesABareNul) {
    // The length is 6 for "[1300]", 2 for the NULs and 1 for the x. expectAgrees() can't be used
    // on this text, since the two parsers are meant to differ.
    const std::string text("[1300]\0\0x", 9);
    ASSERT_TRUE(parseJson(text));
    EXPECT_EQ(parseJsonFast(text), std::nullopt);
    EXPECT_FALSE(forEachArrayElement(text, [](Json&&) { return true; }));
}

TEST(FastJsonParserTest, AgreesOnAStoredConversation) {
    SavedConversation c;
    c.title = "Ünïcode title \xF0\x9F\x98\x80";
    ChatMessage m;
    m.text = "line\nwith \"quotes\" and \\ and \t and \x01 control";
    m.reasoning = "";
    std::string bytes;
    // Each of the 256 byte values occurs once, including NUL and bytes that are not valid UTF-8,
    // so the attachment has to survive being carried as JSON text.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    m.attachments.push_back(Attachment{Uuid::generate(), "a.bin", "application/x", bytes});
    m.toolEvents.push_back(ToolEvent{Uuid::generate(), "n", "s", ToolEvent::Status::Failure});
    c.messages = {m, m};
    const std::string text = dumpJson(Json::array({c.toJson(), c.toJson()}));
    expectAgrees(text);
    auto parsed = parseJsonFast(text);
    ASSERT_TRUE(parsed);
    // Agreement between the parsers doesn't show that the record is intact, so the second element
    // is read back and compared with the original.
    EXPECT_EQ(SavedConversation::fromJson((*parsed)[1]), c);
}

TEST(FastJsonParserTest, ElementRefusedStopsTheWalk) {
    int seen = 0;
    EXPECT_FALSE(forEachArrayElement("[1,2,3]", [&](Json&& element) {
        ++seen;
        // Returning false at 2 ends the walk: seen stops at 2, and 3 is never delivered. The
        // result is false although the text is a valid array, so callers can't tell a refusal from
        // a bad text by the result alone.
        return element != 2;
    }));
    EXPECT_EQ(seen, 2);
}

TEST(FastJsonParserTest, RefusesNestingDeeperThanAnyRecord) {
    std::string shallow = std::string(100, '[') + std::string(100, ']');
    expectAgrees(shallow);
    // The depth limit lies somewhere between 100 and 100000 levels; the exact value isn't fixed
    // here. Only the fast parser is given the deep text.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(parseJsonFast(deep), std::nullopt);
    EXPECT_EQ(parseJsonFast(std::string(100000, '{')), std::nullopt);
}

}  // namespace
}  // namespace qv
