#include "Web/Module/PageMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Core/Json.h"

namespace qv {
namespace {

// A posted value made in a context of its own, as the message the web process sends arrives.
class WebPageMessageTest : public ::testing::Test {
protected:
    ~WebPageMessageTest() override { g_object_unref(context); }

    std::optional<std::string> bounded(const char* script) {
        JSCValue* value = jsc_context_evaluate(context, script, -1);
        std::optional<std::string> json = page_message::boundedJson(value);
        g_object_unref(value);
        return json;
    }

    JSCContext* context = jsc_context_new();
};

// A page's message of any size is cut before it is written out: strings, entries and depth, and
// all strings together, so the text that reaches the handler is bounded whatever was posted.
TEST_F(WebPageMessageTest, AMessageIsBoundedBeforeItIsWrittenOut) {
    const std::size_t line = page_message::kStringCharacters;
    auto json = bounded(
        "({type: 'console', level: 'error', classes: Array(100000).fill('k'),"
        "  styles: {color: 'red', deep: {deeper: {deepest: 1}}}, n: 4, ok: true, none: null,"
        "  text: 'e'.repeat(3000000), url: 'u'.repeat(3000000), a: 'a'.repeat(3000000),"
        "  b: 'b'.repeat(3000000), c: 'c'.repeat(3000000)})");
    ASSERT_TRUE(json);
    EXPECT_LT(json->size(), page_message::kTotalCharacters + 64 * 1024);
    std::optional<Json> parsed = parseJson(*json);
    ASSERT_TRUE(parsed);
    const Json& m = *parsed;
    EXPECT_EQ(m["type"], "console");
    EXPECT_EQ(m["level"], "error");
    EXPECT_EQ(m["text"].get<std::string>(), std::string(line, 'e'));
    EXPECT_EQ(m["url"].get<std::string>().size(), line);
    EXPECT_EQ(m["c"].get<std::string>(), "") << "all strings together are bounded too";
    EXPECT_EQ(m["classes"].size(), page_message::kEntries);
    EXPECT_EQ(m["styles"]["color"], "red");
    EXPECT_FALSE(m["styles"]["deep"].contains("deeper")) << "no deeper than the bound";
    EXPECT_EQ(m["n"], 4);
    EXPECT_EQ(m["ok"], true);
    EXPECT_TRUE(m["none"].is_null());

    auto wide = bounded(
        "(() => { const o = {type: 'network'};"
        "  for (let i = 0; i < 100000; i++) o['k' + i] = i; return o; })()");
    ASSERT_TRUE(wide);
    EXPECT_EQ(parseJson(*wide)->size(), page_message::kEntries);
}

TEST_F(WebPageMessageTest, OnlyObjectsAreWrittenOutAndSmallOnesWhole) {
    for (const char* notAnObject : {"[1, 2]", "42", "null", "undefined"}) {
        SCOPED_TRACE(notAnObject);
        EXPECT_EQ(bounded(notAnObject), std::nullopt);
    }
    EXPECT_EQ(bounded("({type: 'console', level: 'log', text: 'hi \\u00e9'})"),
              R"({"type":"console","level":"log","text":"hi é"})");
}

// The inspector script's messages come written out: the text is taken as it is, up to a bound
// past which a cut text would not read anyway.
TEST_F(WebPageMessageTest, WrittenOutMessagesAreTakenAsTheyAre) {
    EXPECT_EQ(bounded("JSON.stringify({type: 'console', text: 'hi \\u00e9 \\u0001'})"),
              R"({"type":"console","text":"hi é \u0001"})");
    const std::string limit = std::to_string(page_message::kMessageCharacters);
    const std::string atLimit = "'x'.repeat(" + limit + ")";
    EXPECT_EQ(bounded(atLimit.c_str()), std::string(page_message::kMessageCharacters, 'x'));
    const std::string past = "'x'.repeat(" + limit + " + 1)";
    EXPECT_EQ(bounded(past.c_str()), std::nullopt);
}

}  // namespace
}  // namespace qv
