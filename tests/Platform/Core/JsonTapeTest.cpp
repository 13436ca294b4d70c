/*
 * Holds JsonTape to two standards: nlohmann::json decides which texts are valid, and fixed
 * expectations decide what is read back from a valid one. Values are reached from root(), by key
 * in an object and by first() and next() in an array. Two tests pin limits of the tape itself: a
 * bare NUL and nesting deeper than kMaxDepth are refused.
 */
#include "Platform/Core/JsonTape.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The tape must accept exactly what nlohmann::json accepts.
TEST(JsonTape, AcceptsWhatTheDocumentParserAccepts) {
    // The table names no verdicts; each comes from nlohmann::json at run time. Doubled backslashes
    // reach the parser as JSON escapes, while \xff and the like are raw bytes that test its UTF-8
    // check.
    const char* inputs[] = {
        "{}",
        "[]",
        " {\"a\" : [1, -2, 3.5e+2, true, false, null] } ",
        "\"x\"",
        "0",
        "-0",
        "1e5",
        "1E-5",
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "[1 2]",
        "tru",
        "nul",
        "\"\\u00e9\\n\\\"\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83dx\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"a\tb\"",
        "\"\xff\"",
        "\"\xc3\xa9\"",
        "\"\xed\xa0\x80\"",
        "\"\xc0\xaf\"",
        "[\"a\"",
        "{\"a\":}",
        "",
        " ",
        "1 2",
        "{\"a\":{\"b\":[{}]}}",
        "[[[]]]",
        "\"\\/\"",
        "123456789012345678901234567890",
        "\xEF\xBB\xBF[1]",
        "[1]\xEF\xBB\xBF",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        JsonTape tape;
        EXPECT_EQ(tape.parse(input), nlohmann::json::accept(input));
    }
}

TEST(JsonTape, ReadsValues) {
    JsonTape tape;
    ASSERT_TRUE(tape.parse(
        R"({"s":"a\nb\u00e9\ud83d\ude00","i":-42,"f":1.0,"e":1e2,"big":9223372036854775808,)"
        R"("l":[{"k":1},2],"\u006bey":"escaped key","d":1,"d":2,"t":true,"n":null})"));
    JsonTape::Value root = tape.root();
    EXPECT_EQ(root.string("s"), "a\nb\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(root.integer("i"), -42);
    // An integer must be written as one: 1.0 and 1e2 are whole numbers but yield nothing. "big" is
    // 2^63, one more than a signed 64-bit integer can hold.
    EXPECT_EQ(root.integer("f"), std::nullopt);
    EXPECT_EQ(root.integer("e"), std::nullopt);
    EXPECT_EQ(root.integer("big"), std::nullopt);
    EXPECT_EQ(root.string("key"), "escaped key");
    // Of duplicate keys the last one wins.
    EXPECT_EQ(root.integer("d"), 2);
    EXPECT_TRUE(root.get("t").isTrue());
    EXPECT_TRUE(root.get("n").isNull());
    EXPECT_FALSE(root.get("missing"));
    EXPECT_FALSE(root.object("s"));
    JsonTape::Value list = root.array("l");
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(list.allObjects());
    EXPECT_EQ(list.first().integer("k"), 1);
    EXPECT_EQ(list.first().next().integer(), 2);
    // Stepping past the last element gives a value that tests false.
    EXPECT_FALSE(list.first().next().next());
    EXPECT_EQ(list.raw(), R"([{"k":1},2])");
}

// The document parser takes a bare NUL for the end of the input; the tape refuses it wherever
// it stands, so a value can never hide text behind it.
TEST(JsonTape, RefusesABareNul) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL: "[1]\0"s is four bytes long, where a plain C
    // string would end at three.
    for (const std::string& input :
         {"1300\0\0x"s, "[1]\0"s, "{\"a\":1}\0 "s, "[1\0]"s, "\"a\0b\""s}) {
        SCOPED_TRACE(input);
        JsonTape tape;
        EXPECT_FALSE(tape.parse(input));
    }
}

TEST(JsonTape, RefusesDeepNesting) {
    JsonTape tape;
    EXPECT_TRUE(
        tape.parse(std::string(JsonTape::kMaxDepth, '[') + std::string(JsonTape::kMaxDepth, ']')));
    EXPECT_FALSE(tape.parse(std::string(JsonTape::kMaxDepth + 1, '[') +
                            std::string(JsonTape::kMaxDepth + 1, ']')));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(JsonTape, NumbersOutOfRange) {
    // This is 1e-401, too small for a double; the integer below is 1e400, too large for one.
    const std::string tinyFraction = "0." + std::string(400, '0') + "1";
    const std::string hugeInteger = "1" + std::string(400, '0');
    for (const std::string& input :
         {std::string("1e999"), std::string("-1e999"), std::string("1e-999"),
          std::string("123456789012345E678901"), tinyFraction, hugeInteger}) {
        SCOPED_TRACE(input);
        JsonTape tape;
        EXPECT_EQ(tape.parse(input), nlohmann::json::accept(input));
    }
}

}  // namespace
}  // namespace qv
