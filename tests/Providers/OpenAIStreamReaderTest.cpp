/*
 * Feeds hand-built server-sent-event bodies to the reader and checks both the events it reports on
 * the way and the response it ends with. Most tests go through readWhole, which returns the two
 * together. In the event strings, "text:" and "think:" carry the whole text so far, while
 * "reasoning" and "toolCall" are bare markers. The error test drives a reader by hand because it
 * looks at the reader's own finished and error state. The split checks show that the place where a
 * body is cut changes nothing in the result.
 */
#include "Providers/OpenAIStreamReader.h"

#include "Providers/StreamRecorder.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace sse = test::sse;
using test::readWhole;
using Json = nlohmann::ordered_json;

TEST(OpenAIStreamReader, TextDeltasGrowTheWholeText) {
    auto run = readWhole<OpenAIStreamReader>(sse::openai::text("Hel") + sse::openai::text("lo") +
                                             sse::openai::text("!") + sse::done());
    EXPECT_EQ(run.events, (std::vector<std::string>{"text:Hel", "text:Hello", "text:Hello!"}));
    EXPECT_EQ(run.response.content, "Hello!");
    // What never arrives stays unset: a body without reasoning or usage gives nullopt, not an
    // empty string or zero counts, so a caller can tell "none sent" from "sent as zero".
    EXPECT_EQ(run.response.reasoning, std::nullopt);
    EXPECT_EQ(run.response.usage, std::nullopt);
    EXPECT_TRUE(run.response.toolCalls.empty());
}

TEST(OpenAIStreamReader, ReasoningComesBeforeTextWithinOneDelta) {
    std::string body =
        sse::data(sse::openai::chunk(Json{{"reasoning_content", "a"}, {"content", "x"}})) +
        sse::openai::reasoning("b") + sse::openai::text("y");
    auto run = readWhole<OpenAIStreamReader>(body);
    // The "reasoning" marker comes once, before the first thought. The later "b" extends the
    // thought to "ab" without a second marker, although text was reported in between.
    EXPECT_EQ(run.events,
              (std::vector<std::string>{"reasoning", "think:a", "text:x", "think:ab", "text:xy"}));
    EXPECT_EQ(run.response.reasoning, "ab");
    EXPECT_EQ(run.response.content, "xy");
}

// reasoning_content is taken when it is a non-empty string; otherwise reasoning is tried. When
// both are present and usable they are not joined: "c" and "r" give "c". An empty string in the
// last candidate counts as no reasoning at all, hence nullopt.
TEST(OpenAIStreamReader, ReasoningKeyChoice) {
    struct Case {
        const char* name;
        Json delta;
        std::optional<std::string> reasoning;
    } cases[] = {
        {"reasoning only", Json{{"reasoning", "r"}}, "r"},
        {"empty reasoning_content falls through",
         Json{{"reasoning_content", ""}, {"reasoning", "r"}}, "r"},
        {"non-text reasoning_content falls through",
         Json{{"reasoning_content", 5}, {"reasoning", "r"}}, "r"},
        {"reasoning_content wins", Json{{"reasoning_content", "c"}, {"reasoning", "r"}}, "c"},
        {"neither", Json{{"reasoning", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = readWhole<OpenAIStreamReader>(sse::data(sse::openai::chunk(c.delta)));
        EXPECT_EQ(run.response.reasoning, c.reasoning);
    }
}

// A delta whose content is a list of typed parts, as reasoning models of some servers send it:
// {"type":"thinking","thinking":[{"type":"text","text":...}]} and {"type":"text","text":...}.
TEST(OpenAIStreamReader, ContentListsOfTextAndThinkingParts) {
    // Builds one thinking part with a nested text chunk per string, so {"Let me ", "check."} is a
    // single part that still yields two "think:" events.
    auto thinking = [](std::vector<std::string> texts) {
        Json chunks = Json::array();
        for (const std::string& text : texts)
            chunks.push_back(Json{{"type", "text"}, {"text", text}});
        return Json{{"type", "thinking"}, {"thinking", std::move(chunks)}};
    };
    auto text = [](std::string_view piece) { return Json{{"type", "text"}, {"text", piece}}; };
    // Wraps the parts as the content of one delta. The role key rides along to show that it does
    // not disturb the reading of the list.
    auto content = [](Json parts) {
        return sse::data(
            sse::openai::chunk(Json{{"role", "assistant"}, {"content", std::move(parts)}}));
    };
    using SeenEvents = std::vector<std::string>;
    // Parts are handled in list order and added to the same running texts that plain string deltas
    // use: "A", thought "b", "C" gives "text:A", "think:b", then "text:AC". In the case of unknown
    // types, an object without a type, an empty text and the bare number 7 yield no event, and a
    // nested chunk of type "reference" is passed over even though it has a text field. The parts
    // around them are still read.
    struct Case {
        const char* name;
        std::string body;
        SeenEvents events;
        std::optional<std::string> reply;
        std::optional<std::string> reasoning;
    } cases[] = {
        {"thinking then text, across deltas",
         content(Json::array({thinking({"Let me ", "check."})})) +
             content(Json::array({text("The header "), text("is fixed.")})) + sse::done(),
         {"reasoning", "think:Let me ", "think:Let me check.", "text:The header ",
          "text:The header is fixed."},
         "The header is fixed.",
         "Let me check."},
        {"interleaved parts keep their order",
         content(Json::array({text("A"), thinking({"b"}), text("C")})),
         {"text:A", "reasoning", "think:b", "text:AC"},
         "AC",
         "b"},
        {"list and plain deltas mix",
         sse::openai::text("x") + content(Json::array({text("y")})) + sse::openai::text("z"),
         {"text:x", "text:xy", "text:xyz"},
         "xyz",
         std::nullopt},
        {"thinking as one string",
         content(Json::array({Json{{"type", "thinking"}, {"thinking", "plain"}}})),
         {"reasoning", "think:plain"},
         std::nullopt,
         "plain"},
        {"unknown part and chunk types are ignored",
         content(Json::array(
             {Json{{"type", "reference"}, {"reference_ids", Json::array({1})}},
              Json{{"type", "image_url"}, {"image_url", Json{{"url", "https://x/y.png"}}}},
              Json{{"type", "thinking"},
                   {"thinking", Json::array({Json{{"type", "reference"}, {"text", "no"}},
                                             Json{{"type", "text"}, {"text", "yes"}}})}},
              Json{{"text", "untyped"}}, text(""), 7, text("kept")})),
         {"reasoning", "think:yes", "text:kept"},
         "kept",
         "yes"},
        {"an empty list is nothing", content(Json::array()), {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = readWhole<OpenAIStreamReader>(c.body);
        EXPECT_EQ(run.events, c.events);
        // A reply made of thinking alone leaves content unset, as the "thinking as one string"
        // case expects.
        EXPECT_EQ(run.response.content, c.reply);
        EXPECT_EQ(run.response.reasoning, c.reasoning);
        // The same body must also give the same outcome when it arrives in pieces, as network
        // reads may cut it inside a nested part.
        test::expectSplitInvariant<OpenAIStreamReader>(c.body);
    }
}

TEST(OpenAIStreamReader, ToolCallsAreJoinedAndSortedByIndex) {
    // Index 1 starts first and is completed after index 0. Its second fragment has an empty id and
    // name, so it is tied to the first by index alone: "{\"pa" and "th\":1}" join to {"path":1}.
    std::string body = sse::openai::toolCall(1, "c1", "write_file", "{\"pa") +
                       sse::openai::toolCall(0, "c0", "read_file", "") +
                       sse::openai::toolCall(1, "", "", "th\":1}") + sse::openai::usage(7, 3) +
                       sse::done();
    auto run = readWhole<OpenAIStreamReader>(body);
    // The marker counts deltas, not calls: three fragments give three events for two finished
    // calls.
    EXPECT_EQ(run.events, (std::vector<std::string>{"toolCall", "toolCall", "toolCall"}));
    // The order follows the index, not the arrival. Call 0 sent no arguments at all and comes out
    // as "{}", so that its arguments are still a JSON object.
    EXPECT_EQ(run.response.toolCalls,
              (std::vector<LLMToolCall>{{"c0", "read_file", "{}"},
                                        {"c1", "write_file", "{\"path\":1}"}}));
    EXPECT_EQ(run.response.content, std::nullopt);
    EXPECT_EQ(run.response.reasoning, std::nullopt);
    EXPECT_EQ(run.response.usage, (TokenUsage{7, 3}));
}

TEST(OpenAIStreamReader, ToolCallEdgeCases) {
    // Elements without index merge into index 0; a call without id gets a fresh upper-case UUID.
    Json noIndex = Json::array({Json{{"function", Json{{"name", "a"}, {"arguments", "{"}}}},
                                Json{{"function", Json{{"name", "b"}, {"arguments", "}"}}}}});
    auto run =
        readWhole<OpenAIStreamReader>(sse::data(sse::openai::chunk(Json{{"tool_calls", noIndex}})));
    ASSERT_EQ(run.response.toolCalls.size(), 1u);
    // Within one index both name and arguments are appended, never replaced: "a" and "b" become
    // "ab", "{" and "}" become "{}".
    EXPECT_EQ(run.response.toolCalls[0].name, "ab");
    EXPECT_EQ(run.response.toolCalls[0].argumentsJSON, "{}");
    const std::string& id = run.response.toolCalls[0].id;
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters. The value is new each
    // time, so only its length and the absence of lower-case hex letters can be checked.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);

    // An empty list still reports activity; a list holding a non-object is ignored entirely.
    auto empty = readWhole<OpenAIStreamReader>(
        sse::data(sse::openai::chunk(Json{{"tool_calls", Json::array()}})));
    EXPECT_EQ(empty.events, (std::vector<std::string>{"toolCall"}));
    // The first element is a valid call, yet the trailing 3 spoils the whole list: no call is kept
    // and no activity is reported.
    auto mixed = readWhole<OpenAIStreamReader>(sse::data(sse::openai::chunk(
        Json{{"tool_calls", Json::array({sse::openai::toolCallElement(0, "x", "n", ""), 3})}})));
    EXPECT_TRUE(mixed.events.empty());
    EXPECT_TRUE(mixed.response.toolCalls.empty());
}

// Lines may end in LF, CR or CRLF, and the end of input also ends the last one. A line that cannot
// be used is dropped alone and reading goes on, which is why the skipping cases put a good "a"
// after the bad lines. Only [DONE] stops the reading here, so the "b" behind it never reaches the
// content.
TEST(OpenAIStreamReader, LineRules) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> content;
    } cases[] = {
        {"no space after data:", "data:{\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n", "a"},
        {"spaces before data: are trimmed",
         "   \tdata: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n", "a"},
        {"DONE ends the reply", sse::openai::text("a") + "data: [DONE]\n" + sse::openai::text("b"),
         "a"},
        {"DONE without space", sse::openai::text("a") + "data:[DONE]\n" + sse::openai::text("b"),
         "a"},
        {"no DONE is a normal end", sse::openai::text("a") + sse::openai::text("b"), "ab"},
        {"event and comment lines are ignored",
         "event: x\n: comment\nid: 3\n" + sse::openai::text("a"), "a"},
        {"CR-only line ends",
         "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\rdata: "
         "{\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\r",
         "ab"},
        {"CRLF line ends", "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\n", "a"},
        {"last line without terminator", "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}",
         "a"},
        {"non-JSON, non-object, no choices, no delta are skipped",
         "data: nope\ndata: [1]\ndata: {\"choices\":[]}\ndata: {\"choices\":[{}]}\ndata: "
         "{\"choices\":[{\"delta\":{\"content\":null}}]}\n" +
             sse::openai::text("a"),
         "a"},
        {"invalid UTF-8 line is skipped",
         "data: {\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}\n" + sse::openai::text("a"),
         "a"},
        {"only the first choice counts",
         "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}},{\"delta\":{\"content\":\"b\"}}]}\n",
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWhole<OpenAIStreamReader>(c.body).response.content, c.content);
    }
}

// Each usage object replaces the one before it; counts are not summed, so (1, 2) followed by (7,
// 3) gives (7, 3) and not (8, 5). A null leaves the earlier value in place, while an empty object
// is a real report of zeros.
TEST(OpenAIStreamReader, Usage) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<TokenUsage> usage;
    } cases[] = {
        {"none", sse::openai::text("a"), std::nullopt},
        {"later replaces earlier", sse::openai::usage(1, 2) + sse::openai::usage(7, 3),
         TokenUsage{7, 3}},
        {"empty object gives zeros", "data: {\"usage\":{}}\n", TokenUsage{0, 0}},
        {"null usage is ignored", sse::openai::usage(1, 2) + "data: {\"usage\":null}\n",
         TokenUsage{1, 2}},
        {"non-integer counts give 0",
         "data: {\"usage\":{\"prompt_tokens\":1.5,\"completion_tokens\":\"3\"}}\n",
         TokenUsage{0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWhole<OpenAIStreamReader>(c.body).response.usage, c.usage);
    }
}

TEST(OpenAIStreamReader, ErrorObjectFailsTheReply) {
    // Declared before the reader, so it outlives the reader that reports to it.
    test::StreamRecorder recorder;
    OpenAIStreamReader reader(recorder.callbacks());
    // All three events arrive in a single feed. The error must stop the reader in the middle of
    // that input: "par" has been reported already and stays, "tial" is never reported.
    reader.feed(sse::openai::text("par") +
                "data: {\"error\":{\"message\":\"Rate limit reached\",\"type\":\"rate_limit\"}}\n" +
                sse::openai::text("tial"));
    EXPECT_TRUE(reader.isFinished());
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->message(), "Could not read provider response: Rate limit reached");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"text:par"}));
}

TEST(OpenAIStreamReader, SameResultAtEveryByteBoundary) {
    // The body has something to break at many cuts: a CRLF pair, the two bytes of an accented
    // letter, JSON split over two tool call deltas, and text after [DONE] that must stay ignored.
    // Both calls carry an id, because a generated one would be new in every run and the runs could
    // not compare equal.
    std::string body = ": keep-alive\r\n" + sse::openai::reasoning("th\xc3\xa9") +
                       sse::openai::text("Hi") + sse::openai::toolCall(1, "c1", "b", "{\"x\"") +
                       sse::openai::toolCall(0, "c0", "a", "[]") +
                       sse::openai::toolCall(1, "", "", ":2}") + sse::openai::usage(5, 6) +
                       sse::done() + sse::openai::text("ignored");
    test::expectSplitInvariant<OpenAIStreamReader>(body);
    // The same body with each LF turned into CRLF, so that cuts also fall between CR and LF. The
    // first line already ended in CRLF and becomes CR CR LF, which adds an empty line that must
    // not matter.
    std::string crlf;
    for (char c : body) {
        if (c == '\n')
            crlf += "\r\n";
        else
            crlf += c;
    }
    test::expectSplitInvariant<OpenAIStreamReader>(crlf);
    EXPECT_EQ(readWhole<OpenAIStreamReader>(crlf), readWhole<OpenAIStreamReader>(body));
}

}  // namespace
}  // namespace qv
