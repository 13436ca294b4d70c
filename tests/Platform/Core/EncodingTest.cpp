/*
 * Checks the text forms of UUIDs, dates, Base64 and JSON by sending values out and back and by
 * feeding in malformed text. Failure takes two shapes here: the parse, decode and tolerant read
 * functions return an empty optional, while get<Uuid>() and dateFromJson throw Json::type_error.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace qv {
namespace {

TEST(UuidTest, WritesUpperCaseAndReadsEitherCase) {
    auto lower = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto upper = Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->str(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    Json j = *lower;
    EXPECT_EQ(dumpJson(j), "\"0F8FAD5B-D9CB-469F-A165-70867728950E\"");
    EXPECT_EQ(j.get<Uuid>(), *lower);

    Uuid fresh = Uuid::generate();
    EXPECT_EQ(Uuid::parse(fresh.str()), fresh);
    EXPECT_NE(fresh, Uuid::generate());
}

TEST(UuidTest, RejectsMalformedText) {
    // In order: empty, one digit short, an x where a dash belongs, a final g that is not a hex
    // digit, and a well-formed UUID inside braces.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad).has_value());
    }
    EXPECT_THROW(Json(12).get<Uuid>(), Json::type_error);
    EXPECT_THROW(Json("nope").get<Uuid>(), Json::type_error);
}

TEST(DateTest, SecondsSince2001RoundTrip) {
    EXPECT_DOUBLE_EQ(toReferenceSeconds(Date(std::chrono::seconds(978307200))), 0.0);
    // A double near 7e8 has steps of about 0.12 microseconds, so the six decimals here fit.
    Date d = fromReferenceSeconds(700000000.123456);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(d), 700000000.123456);
    Date n = now();
    EXPECT_EQ(fromReferenceSeconds(toReferenceSeconds(n)), n);
    EXPECT_EQ(dateFromJson(dateToJson(n)), n);
    EXPECT_EQ(dumpJson(dateToJson(fromReferenceSeconds(-1.5))), "-1.5");
    EXPECT_THROW(dateFromJson(Json("2001-01-01")), Json::type_error);
}

TEST(Base64Test, RoundTripsAndRejectsStrictly) {
    // The length 9 is passed because the first byte is NUL and would otherwise end the string. The
    // literal is split so that the b of binary is not read as part of the \x10 escape.
    for (std::string bytes : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                              std::string("\0\xff\x10" "binary", 9)}) {
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    }
    // Three bytes fill the group Zm9v; the one left over gives Yg and two pad signs.
    EXPECT_EQ(base64Encode("foob"), "Zm9vYg==");
    for (const char* bad : {"Zm9vYg=", "Zm9v\nYg==", "Zm9vYg=A", "Zm9vY===", "Zm9v Yg==", "Zm9vYg-_",
                            "Z===", "Zm9vYg==Zm9v"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

TEST(JsonTest, KeepsKeyOrderAndNeverThrowsOnBadInput) {
    Json j;
    j["zeta"] = 1;
    j["alpha"] = "x";
    EXPECT_EQ(dumpJson(j), "{\"zeta\":1,\"alpha\":\"x\"}");
    j["bad"] = std::string("a\xff" "b");
    // The byte 0xff cannot occur in UTF-8, so it is written as U+FFFD, the bytes EF BF BD, instead
    // of making the dump throw.
    EXPECT_EQ(dumpJson(j), "{\"zeta\":1,\"alpha\":\"x\",\"bad\":\"a\xef\xbf\xbd" "b\"}");
    EXPECT_FALSE(parseJson("{\"a\":").has_value());
    EXPECT_FALSE(parseJson("{} trailing").has_value());
    EXPECT_TRUE(parseJson(" [1,2] ").has_value());
}

TEST(JsonTest, TolerantReadsCheckTypes) {
    auto j = *parseJson(R"({"s":"x","b":true,"i":3,"f":2.0,"g":2.5,"n":null})");
    EXPECT_EQ(jsonString(j, "s"), "x");
    EXPECT_EQ(jsonString(j, "b"), std::nullopt);
    EXPECT_EQ(jsonBool(j, "b"), true);
    EXPECT_EQ(jsonBool(j, "i"), std::nullopt);
    EXPECT_EQ(jsonInt(j, "i"), 3);
    // A float with a whole value counts as an integer here, while 2.5 below is refused rather than
    // rounded.
    EXPECT_EQ(jsonInt(j, "f"), 2);
    EXPECT_EQ(jsonInt(j, "g"), std::nullopt);
    EXPECT_EQ(jsonNumber(j, "g"), 2.5);
    EXPECT_EQ(jsonString(j, "n"), std::nullopt);
    EXPECT_EQ(jsonString(j, "missing"), std::nullopt);
    EXPECT_EQ(jsonString(Json::array(), "s"), std::nullopt);
}

TEST(JsonTest, IntegerReadsNeverWrapAndStrictOnesTakeOnlyIntegerLiterals) {
    auto j = *parseJson(
        R"({"i":-3,"f":2.0,"big":18446744073709551615,"max":9223372036854775807,"s":"5"})");
    // 18446744073709551615 is 2^64 - 1; a plain cast to int64_t would give -1.
    EXPECT_EQ(jsonInt(j, "big"), std::nullopt);
    EXPECT_EQ(jsonStrictInt(j, "big"), std::nullopt);
    EXPECT_EQ(jsonStrictInt(j, "max"), INT64_MAX);
    EXPECT_EQ(jsonStrictInt(j, "i"), -3);
    EXPECT_EQ(jsonStrictInt(j, "f"), std::nullopt);
    EXPECT_EQ(jsonStrictInt(j, "s"), std::nullopt);
    // Presence ignores the type, but a null value counts as absent.
    EXPECT_TRUE(jsonIsPresent(j, "s"));
    EXPECT_FALSE(jsonIsPresent(*parseJson(R"({"s":null})"), "s"));
    EXPECT_EQ(jsonObject(j, "i"), nullptr);
}

}  // namespace
}  // namespace qv
