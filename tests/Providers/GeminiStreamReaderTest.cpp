/*
 * Feeds Gemini stream chunks to the reader and checks the events it reports, the response it
 * assembles and how it treats odd input. The chunks carry whole parts instead of indexed
 * fragments, so a function call is complete when it arrives and calls are kept in arrival order.
 * Thinking, text, calls and usage may come in separate chunks and add up to one response.
 * Signatures and split points get tests of their own, with generated ids blanked there because
 * they differ between reads.
 */
#include "Providers/GeminiStreamReader.h"

#include "Providers/StreamRecorder.h"
#include "Support/SseEventBuilders.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace sse = test::sse;
namespace ge = test::sse::gemini;
using test::readWhole;
using Json = nlohmann::ordered_json;
using Events = std::vector<std::string>;

// A shape check rather than a full parse: 36 characters, no lowercase hex letters and the first
// dash in place. The size is tested first, so that id[8] is within range.
bool isUpperUuid(const std::string& id) {
    return id.size() == 36 && id.find_first_of("abcdef") == std::string::npos && id[8] == '-';
}

// A part with "thought" set to false is ordinary answer text, so " there" extends the content and
// not the reasoning.
TEST(GeminiStreamReader, PartsInOrder) {
    std::string body =
        ge::chunk(Json::array({ge::thoughtPart("x")})) +
        ge::chunk(Json::array({ge::thoughtPart("y")})) +
        ge::chunk(Json::array({ge::textPart("Hi"), Json{{"text", " there"}, {"thought", false}}})) +
        sse::data(ge::withUsage(
            ge::reply(Json::array({ge::functionCallPart("read_file", Json{{"path", "a"}})})), 5,
            2));
    auto run = readWhole<GeminiStreamReader>(body);
    // Two thought parts in separate chunks give one "reasoning" event; the think and text entries
    // hold the text so far, as in "Hi" and then "Hi there".
    EXPECT_EQ(run.events,
              (Events{"reasoning", "think:x", "think:xy", "text:Hi", "text:Hi there", "toolCall"}));
    EXPECT_EQ(run.response.content, "Hi there");
    EXPECT_EQ(run.response.reasoning, "xy");
    EXPECT_EQ(run.response.usage, (TokenUsage{5, 2}));
    ASSERT_EQ(run.response.toolCalls.size(), 1u);
    EXPECT_EQ(run.response.toolCalls[0].name, "read_file");
    EXPECT_EQ(run.response.toolCalls[0].argumentsJSON, "{\"path\":\"a\"}");
    // The functionCall part carries no id, so the reader makes one for the tool result to refer
    // to.
    EXPECT_TRUE(isUpperUuid(run.response.toolCalls[0].id));
    // No part here carries a signature, and the field stays absent instead of becoming an empty
    // string.
    EXPECT_EQ(run.response.reasoningSignature, std::nullopt);
}

TEST(GeminiStreamReader, FunctionCalls) {
    // `name` labels the row and `name_` is the expected function name. Missing or plain-text args
    // become {}, so the arguments are still usable JSON, while an array is kept as compact text.
    // Keys stay in the order received, z before a. A name that is not text becomes empty, and the
    // call is kept.
    struct Case {
        const char* name;
        Json functionCall;
        std::string name_;
        std::string arguments;
    } cases[] = {
        {"no args", Json{{"name", "f"}}, "f", "{}"},
        {"text args", Json{{"name", "f"}, {"args", "x"}}, "f", "{}"},
        {"array args", Json{{"name", "f"}, {"args", Json::array({1, 2})}}, "f", "[1,2]"},
        {"key order kept", Json{{"name", "f"}, {"args", Json{{"z", 1}, {"a", 2}}}}, "f",
         "{\"z\":1,\"a\":2}"},
        {"non-text name", Json{{"name", 3}}, "", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is a named local instead of a temporary, so it is still alive while the tape
        // and its root are in use.
        const std::string text = c.functionCall.dump();
        JsonTape tape;
        ASSERT_TRUE(tape.parse(text));
        LLMToolCall call = GeminiStreamReader::toolCall(tape.root());
        EXPECT_EQ(call.name, c.name_);
        EXPECT_EQ(call.argumentsJSON, c.arguments);
        EXPECT_TRUE(isUpperUuid(call.id));
    }
    // Calls from separate chunks are appended in order; a later one does not replace an earlier
    // one.
    auto two = readWhole<GeminiStreamReader>(
        ge::chunk(Json::array({ge::functionCallPart("a", Json::object())})) +
        ge::chunk(Json::array({ge::functionCallPart("b", Json::object())})));
    ASSERT_EQ(two.response.toolCalls.size(), 2u);
    EXPECT_EQ(two.response.toolCalls[0].name, "a");
    EXPECT_EQ(two.response.toolCalls[1].name, "b");
}

// Covers which lines are read at all and how much of a chunk is thrown away when part of it is
// unusable.
TEST(GeminiStreamReader, LineRulesAndUsage) {
    // Usage is replaced, not summed: {1, 1} followed by {3, 4} gives {3, 4}. One non-object in a
    // parts array discards the whole array, so even the "a" before it is lost, whereas an object
    // of an unknown kind is skipped alone and "z" after it is read. An empty candidate list does
    // not stop the usage in the same chunk from being read.
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> content;
        std::optional<TokenUsage> usage;
    } cases[] = {
        {"DONE is skipped and reading goes on",
         ge::chunk(Json::array({ge::textPart("a")})) + sse::done() +
             ge::chunk(Json::array({ge::textPart("b")})),
         "ab", std::nullopt},
        {"blank, empty and non-data lines are ignored",
         "\n: c\nevent: x\ndata:\ndata: \n" + ge::chunk(Json::array({ge::textPart("a")})), "a",
         std::nullopt},
        {"later usage wins",
         sse::data(ge::withUsage(Json::object(), 1, 1)) +
             sse::data(ge::withUsage(Json::object(), 3, 4)),
         std::nullopt, TokenUsage{3, 4}},
        {"missing candidatesTokenCount gives 0",
         "data: {\"usageMetadata\":{\"promptTokenCount\":9}}\n", std::nullopt, TokenUsage{9, 0}},
        {"a chunk without usable candidates still gives usage",
         "data: "
         "{\"candidates\":[],\"usageMetadata\":{\"promptTokenCount\":1,\"candidatesTokenCount\":2}}"
         "\n",
         std::nullopt, TokenUsage{1, 2}},
        {"only the first candidate is read",
         "data: "
         "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"a\"}]}},{\"content\":{\"parts\":[{"
         "\"text\":\"b\"}]}}]}\n",
         "a", std::nullopt},
        {"parts holding a non-object are skipped whole",
         "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"a\"},1]}}]}\n", std::nullopt,
         std::nullopt},
        {"empty text and unknown parts do nothing",
         ge::chunk(Json::array(
             {ge::textPart(""), Json{{"inlineData", Json::object()}}, ge::textPart("z")})),
         "z", std::nullopt},
    };
    // nullopt for content means that no text was read, which is not the same as an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = readWhole<GeminiStreamReader>(c.body);
        EXPECT_EQ(run.response.content, c.content);
        EXPECT_EQ(run.response.usage, c.usage);
    }
}

// An error object inside the stream fails the reply. Only its message reaches the user text; the
// code 503 and the status are left out. The text reported before it stays reported.
TEST(GeminiStreamReader, ErrorObjectFailsTheReply) {
    test::StreamRecorder recorder;
    GeminiStreamReader reader(recorder.callbacks());
    reader.feed(ge::chunk(Json::array({ge::textPart("a")})) +
                "data: {\"error\":{\"code\":503,\"message\":\"The model is "
                "overloaded.\",\"status\":\"UNAVAILABLE\"}}\n");
    // The error is set by feed itself, so a caller can stop reading without calling finish first.
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->message(),
              "Could not read provider response: The model is overloaded.");
    EXPECT_EQ(recorder.events, (Events{"text:a"}));
}

// Puts the signature beside functionCall in the same part, not inside it, which is where the
// reader has to look for it.
Json signedCall(std::string_view name, Json args, std::string_view signature) {
    Json part = ge::functionCallPart(name, std::move(args));
    part["thoughtSignature"] = signature;
    return part;
}

// Builds a chunk with usage and no candidates. It takes the metadata object as it is, so a row can
// add a thinking count or leave out the candidate count.
Json usageChunk(Json metadata) { return Json{{"usageMetadata", std::move(metadata)}}; }

// Signatures stay with their function calls; completion tokens count the thinking.
TEST(GeminiStreamReader, SignaturesAndThinkingTokens) {
    using Signatures = std::vector<std::optional<std::string>>;
    // Signatures are compared by position, one entry for each call; an empty list also means that
    // no call is expected. For usage, 30 candidate plus 270 thinking tokens give 300, which with
    // the 120 prompt tokens matches the stated total of 420. A missing count adds 0, so 11
    // thinking tokens alone give 11.
    struct Case {
        const char* name;
        std::string body;
        Signatures signatures;
        std::optional<TokenUsage> usage;
    } cases[] = {
        {"a single call keeps its signature",
         ge::chunk(Json::array({signedCall("read_file", Json{{"path", "a"}}, "c2lnLTE=")})),
         {"c2lnLTE="},
         std::nullopt},
        {"parallel calls: only the first carries one, none is invented",
         ge::chunk(Json::array({signedCall("read_file", Json{{"path", "a"}}, "Zmlyc3Q="),
                                ge::functionCallPart("read_file", Json{{"path", "b"}})})),
         {"Zmlyc3Q=", std::nullopt},
         std::nullopt},
        {"a signature on a text part belongs to no call",
         ge::chunk(Json::array({Json{{"text", "Let me look."}, {"thoughtSignature", "dGV4dA=="}},
                                ge::functionCallPart("list_files", Json::object())})),
         {std::nullopt},
         std::nullopt},
        {"thinking tokens are completion tokens",
         sse::data(usageChunk(Json{{"promptTokenCount", 120},
                                   {"candidatesTokenCount", 30},
                                   {"thoughtsTokenCount", 270},
                                   {"totalTokenCount", 420}})),
         {},
         TokenUsage{120, 300}},
        {"no thinking tokens",
         sse::data(usageChunk(Json{{"promptTokenCount", 7}, {"candidatesTokenCount", 3}})),
         {},
         TokenUsage{7, 3}},
        {"only thinking tokens",
         sse::data(usageChunk(Json{{"promptTokenCount", 7}, {"thoughtsTokenCount", 11}})),
         {},
         TokenUsage{7, 11}},
    };
    // Fresh call ids differ from read to read: compare what the stream decided.
    auto read = [](std::string_view body, std::vector<std::size_t> cuts) {
        // The cuts are byte offsets into the body; an empty list reads it in one piece.
        test::ReaderRun run = test::readInPieces<GeminiStreamReader>(body, cuts);
        for (LLMToolCall& call : run.response.toolCalls) call.id.clear();
        return run;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The uncut read is checked against the row's expectations first and then serves as the
        // reference for the reads with a cut.
        const test::ReaderRun whole = read(c.body, {});
        Signatures signatures;
        for (const LLMToolCall& call : whole.response.toolCalls) {
            signatures.push_back(call.thoughtSignature);
        }
        EXPECT_EQ(signatures, c.signatures);
        EXPECT_EQ(whole.response.usage, c.usage);
        // Both ends are included, so the loop also covers a cut before the first byte and one
        // after the last. The body is read again from the start for each offset, which is
        // affordable only because the bodies are short.
        for (std::size_t cut = 0; cut <= c.body.size(); ++cut) {
            // ASSERT instead of EXPECT, so a failure stops at the first bad offset and does not
            // print one message per byte.
            ASSERT_EQ(read(c.body, {cut}), whole) << "cut at " << cut;
        }
    }
}

// The body holds awkward places to cut: a two-byte UTF-8 character, a blank line made of \r\n
// whose two bytes can be separated, two text parts in one chunk, a DONE line, and a last chunk
// that brings only usage.
TEST(GeminiStreamReader, SameResultAtEveryByteBoundary) {
    std::string body = ge::chunk(Json::array({ge::thoughtPart("t\xc3\xa9")})) + "\r\n" +
                       ge::chunk(Json::array({ge::textPart("Hi"), ge::textPart("!")})) +
                       sse::done() + sse::data(ge::withUsage(Json::object(), 2, 3));
    test::expectSplitInvariant<GeminiStreamReader>(body);
}

}  // namespace
}  // namespace qv
