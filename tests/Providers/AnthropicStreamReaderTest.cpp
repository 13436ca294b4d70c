/*
 * Feeds hand-built server-sent event text to the Anthropic stream reader and checks its two
 * outputs: the ordered callback events and the assembled response. Bodies come from the `an`
 * builders, with raw event and data strings where a field has to be missing or malformed. Most
 * tests go through readWhole, which hands back events, response and error together; the error test
 * drives feed and finish by hand to see state between calls. The last test passes a mixed body to
 * the split helper, because network chunks can end in the middle of an event.
 */
#include "Providers/AnthropicStreamReader.h"

#include "Providers/StreamRecorder.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace sse = test::sse;
namespace an = test::sse::anthropic;
using test::readWhole;
using Json = nlohmann::ordered_json;
using Events = std::vector<std::string>;

// One reply with a thinking, a text and a tool block. Usage is put together from two events: the
// 12 input tokens arrive with the message start and the 34 output tokens with the message delta.
TEST(AnthropicStreamReader, FullReply) {
    std::string body =
        an::messageStart(12) + an::ping() + an::thinkingStart(0) + an::thinkingDelta(0, "hm") +
        an::thinkingDelta(0, "m") + an::signatureDelta(0, "SIG") + an::blockStop(0) +
        an::textStart(1) + an::textDelta(1, "Hel") + an::textDelta(1, "lo") + an::blockStop(1) +
        an::toolUseStart(2, "t1", "read_file") + an::jsonDelta(2, "{\"path\":") +
        an::jsonDelta(2, "\"a\"}") + an::blockStop(2) + an::messageDelta(34) + an::messageStop();
    auto run = readWhole<AnthropicStreamReader>(body);
    // Text and thinking events carry the text so far, not the new piece: "hm" then "m" gives
    // think:hm and think:hmm. Both "reasoning" entries come before the first thinking text, and
    // the signature adds no event of its own.
    EXPECT_EQ(run.events, (Events{"reasoning", "reasoning", "think:hm", "think:hmm", "text:Hel",
                                  "text:Hello", "toolCall"}));
    LLMResponse expected;
    expected.content = "Hello";
    // The fragments {"path": and "a"} are not valid JSON alone, so they are joined as raw text and
    // give exactly {"path":"a"}.
    expected.toolCalls = {{"t1", "read_file", "{\"path\":\"a\"}"}};
    expected.usage = TokenUsage{12, 34};
    expected.reasoning = "hmm";
    expected.reasoningSignature = "SIG";
    EXPECT_EQ(run.response, expected);
    EXPECT_FALSE(run.error);
}

// Tool calls are filed under their block index and returned in ascending index order, whatever
// order the starts arrive in.
TEST(AnthropicStreamReader, ToolBlocks) {
    // A start without an index is filed at -1, so call m sorts before the call at 0. A later piece
    // sent for -1 is still dropped, which is why m keeps {} and not {"dropped":1}. A piece that
    // has no index is dropped too, even when only one tool block is open, so nothing is attached
    // by guesswork.
    struct Case {
        const char* name;
        std::string body;
        std::vector<LLMToolCall> calls;
    } cases[] = {
        {"no JSON delta gives {}", an::toolUseStart(1, "t", "n"), {{"t", "n", "{}"}}},
        {"indexes 2 then 1 come back 1, 2",
         an::toolUseStart(2, "b", "n2") + an::toolUseStart(1, "a", "n1") + an::jsonDelta(2, "[2]"),
         {{"a", "n1", "{}"}, {"b", "n2", "[2]"}}},
        {"a piece for an index without a start is dropped",
         an::toolUseStart(1, "a", "n") + an::jsonDelta(3, "{\"x\":1}"),
         {{"a", "n", "{}"}}},
        {"a piece without index is dropped",
         an::toolUseStart(0, "a", "n") +
             "event: content_block_delta\ndata: "
             "{\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n",
         {{"a", "n", "{}"}}},
        {"a start without index is stored at -1 and comes first",
         an::toolUseStart(0, "a", "n") +
             "event: content_block_start\ndata: "
             "{\"content_block\":{\"type\":\"tool_use\",\"id\":\"m\",\"name\":\"x\"}}\n" +
             an::jsonDelta(-1, "{\"dropped\":1}"),
         {{"m", "x", "{}"}, {"a", "n", "{}"}}},
        {"a later start at the same index replaces the entry",
         an::toolUseStart(0, "a", "n") + an::jsonDelta(0, "{}") + an::toolUseStart(0, "b", "m"),
         {{"b", "m", "{}"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWhole<AnthropicStreamReader>(c.body).response.toolCalls, c.calls);
    }

    // A start without an id still has to yield a call that a tool result can refer to, so the
    // reader makes an id. Its value is not predictable; the test checks the shape instead, 36
    // characters with no lowercase hex letters.
    auto noId = readWhole<AnthropicStreamReader>(
        "event: content_block_start\ndata: "
        "{\"index\":0,\"content_block\":{\"type\":\"tool_use\",\"name\":\"x\"}}\n");
    // Stops the test here when the list is empty, since the next lines index element 0.
    ASSERT_EQ(noId.response.toolCalls.size(), 1u);
    EXPECT_EQ(noId.response.toolCalls[0].id.size(), 36u);
    EXPECT_EQ(noId.response.toolCalls[0].id.find_first_of("abcdef"), std::string::npos);
}

// The last event line decides how a data line is read. Data with no event line before it is
// ignored, and under "ping" even a complete text delta adds nothing.
TEST(AnthropicStreamReader, EventRules) {
    // nullopt and a value are different outcomes: content stays absent when no text was read, and
    // usage stays absent when both counts are 0. The two malformed usage rows differ on purpose. A
    // message_delta with an empty usage object keeps the earlier 5, while a second message_start
    // with the string "9" resets the earlier 9 to 0, which leaves no usage at all.
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> content;
        std::optional<TokenUsage> usage;
    } cases[] = {
        {"data before any event line is ignored",
         "data: {\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"a\"}}\n" +
             an::textDelta(0, "b"),
         "b", std::nullopt},
        {"the event name decides, not the payload type",
         "event: ping\ndata: "
         "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\","
         "\"text\":\"a\"}}\n",
         std::nullopt, std::nullopt},
        {"non-object data is skipped", "event: content_block_delta\ndata: [1]\ndata: x\n",
         std::nullopt, std::nullopt},
        {"usage from start and delta", an::messageStart(12) + an::messageDelta(34), std::nullopt,
         TokenUsage{12, 34}},
        {"zero usage is absent", an::messageStart(0) + an::messageDelta(0), std::nullopt,
         std::nullopt},
        {"a delta without output_tokens keeps the count",
         an::messageDelta(5) + "event: message_delta\ndata: {\"usage\":{}}\n", std::nullopt,
         TokenUsage{0, 5}},
        {"non-integer input tokens give 0",
         an::messageStart(9) +
             "event: message_start\ndata: {\"message\":{\"usage\":{\"input_tokens\":\"9\"}}}\n",
         std::nullopt, std::nullopt},
        {"initial text of a text block is not read",
         an::blockStart(0, Json{{"type", "text"}, {"text", "ignored"}}) + an::textDelta(0, "a"),
         "a", std::nullopt},
        {"DONE is just another line", an::textDelta(0, "a") + sse::done() + an::textDelta(0, "b"),
         "ab", std::nullopt},
    };
    // The row with DONE between two deltas expects "ab", so that marker must not end the reading
    // of this stream.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = readWhole<AnthropicStreamReader>(c.body);
        EXPECT_EQ(run.response.content, c.content);
        EXPECT_EQ(run.response.usage, c.usage);
    }
}

TEST(AnthropicStreamReader, ThinkingBlocks) {
    // A block that starts with text reports it at once; several blocks join without separator.
    auto run = readWhole<AnthropicStreamReader>(
        an::thinkingStart(0, "a") + an::signatureDelta(0, "S1") + an::thinkingStart(1) +
        an::thinkingDelta(1, "b") + an::signatureDelta(1, "S2") + an::redactedStart(2, "R"));
    // The second block reports "reasoning" when it starts without text, and its delta then shows
    // "ab", the text of both blocks. The redacted block reports "reasoning" but no thinking text,
    // since it has none to show.
    EXPECT_EQ(run.events, (Events{"reasoning", "think:a", "reasoning", "think:ab", "reasoning"}));
    EXPECT_EQ(run.response.reasoning, "ab");
    // Signatures join in arrival order just as the text does, while redacted data goes into a
    // field of its own and does not mix with either.
    EXPECT_EQ(run.response.reasoningSignature, "S1S2");
    EXPECT_EQ(run.response.reasoningRedactedData, "R");
}

// An error event ends the reply. Text already reported stays reported, but the reader must ignore
// what follows.
TEST(AnthropicStreamReader, ErrorEventFailsTheReply) {
    test::StreamRecorder recorder;
    // The recorder is declared before the reader and so outlives it, which matters because the
    // reader holds the recorder's callbacks.
    AnthropicStreamReader reader(recorder.callbacks());
    // The three events go in with a single feed call, so the reader has to stop inside a buffer it
    // is still working through; "tial" must not show up in the events.
    reader.feed(an::textDelta(0, "par") + an::error("overloaded_error", "Overloaded") +
                an::textDelta(0, "tial"));
    // Finishing after a failure must leave the error in place.
    reader.finish();
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->message(), "Could not read provider response: Overloaded");
    EXPECT_EQ(recorder.events, (Events{"text:par"}));

    // This reader has no callbacks set. The payload is not JSON, so there is no message to extract
    // and the raw data text becomes the error detail. The error is already there after feed,
    // without a call to finish.
    AnthropicStreamReader bare(LLMStreamCallbacks{});
    bare.feed("event: error\ndata: not json\n");
    ASSERT_TRUE(bare.error());
    EXPECT_EQ(bare.error()->detail, "not json");
}

// The body is picked to make cuts awkward: the check mark is three bytes of UTF-8, so a cut can
// fall inside a character; tool block 3 opens before block 2; and the arguments of block 3 come in
// two fragments.
TEST(AnthropicStreamReader, SameResultAtEveryByteBoundary) {
    std::string body = an::messageStart(3) + an::thinkingStart(0, "x") +
                       an::thinkingDelta(0, "\xe2\x9c\x93") + an::signatureDelta(0, "s") +
                       an::textDelta(1, "Hi") + an::toolUseStart(3, "t3", "b") +
                       an::toolUseStart(2, "t2", "a") + an::jsonDelta(3, "{\"k\"") +
                       an::jsonDelta(3, ":1}") + an::messageDelta(4) + an::messageStop();
    test::expectSplitInvariant<AnthropicStreamReader>(body);
}

}  // namespace
}  // namespace qv
