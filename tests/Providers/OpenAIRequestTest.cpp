/*
 * Pins down the JSON sent for a chat request, from single messages to the whole body and its
 * headers. body assembles the document out of messageJSON results, the tool list and options
 * chosen by model name; encodedBody writes the same text without building the document first, and
 * is held to it byte for byte. The JSON type keeps keys in insertion order, so the expected
 * strings also fix the order of the fields.
 */
#include "Providers/OpenAIRequest.h"

#include "Platform/Core/Json.h"
#include "Providers/RequestFixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

TEST(OpenAIRequest, BodyForAFullConversation) {
    // Tool arguments travel as text inside a string, so the second call's "not json" is passed on
    // as it stands and not parsed. The image joins the user text as a second part in data-URL
    // form, and the reasoning follows the tool calls under its own key.
    Json body = openai_request::body(test::sampleConversation(), test::sampleTools(), "gpt-4o");
    EXPECT_EQ(
        body.dump(),
        R"({"model":"gpt-4o","stream":true,"stream_options":{"include_usage":true},"messages":[)"
        R"({"role":"system","content":"Be brief."},{"role":"system","content":"Use tools."},)"
        R"({"role":"user","content":[{"type":"text","text":"Fix the header"},)"
        R"({"type":"image_url","image_url":{"url":"data:image/png;base64,iVBO"}}]},)"
        R"({"role":"assistant","content":"Looking.","tool_calls":[)"
        R"({"id":"c1","type":"function","function":{"name":"read_file","arguments":"{\"path\":\"index.html\"}"}},)"
        R"({"id":"c2","type":"function","function":{"name":"list_files","arguments":"not json"}}],)"
        R"("reasoning_content":"Need the file."},)"
        R"({"role":"tool","content":"<h1>Hi</h1>","tool_call_id":"c1","name":"read_file"},)"
        R"({"role":"tool","content":"{\"files\":[\"index.html\"]}","tool_call_id":"c2","name":"list_files"}],)"
        R"("tools":[{"type":"function","function":{"name":"read_file","description":"Read a file",)"
        R"("parameters":{"type":"object","properties":{"path":{"type":"string"}}}}}]})");
}

// Content is written even when absent, as "", and a user message with an image always starts with
// a text part, even an empty one. Reasoning is trimmed first and left out if nothing remains, so "
// \n\t" disappears while "\n why \n" becomes "why".
TEST(OpenAIRequest, MessageCases) {
    struct Case {
        const char* name;
        LLMMessage message;
        const char* json;
    } cases[] = {
        {"user image without content",
         {.role = "user", .images = std::vector<LLMImage>{{"image/jpeg", "AA"}}},
         R"({"role":"user","content":[{"type":"text","text":""},{"type":"image_url","image_url":{"url":"data:image/jpeg;base64,AA"}}]})"},
        {"images of other roles are not sent",
         {.role = "assistant",
          .content = "x",
          .images = std::vector<LLMImage>{{"image/png", "AA"}}},
         R"({"role":"assistant","content":"x"})"},
        {"absent content is empty text",
         {.role = "assistant"},
         R"({"role":"assistant","content":""})"},
        {"white-space reasoning is not sent",
         {.role = "assistant", .content = "x", .reasoning = " \n\t"},
         R"({"role":"assistant","content":"x"})"},
        {"reasoning is trimmed; signature never sent",
         {.role = "assistant",
          .reasoning = "\n why \n",
          .reasoningSignature = "s",
          .reasoningRedactedData = "d"},
         R"({"role":"assistant","content":"","reasoning_content":"why"})"},
        {"empty tool call list is left out",
         {.role = "assistant", .toolCalls = std::vector<LLMToolCall>{}},
         R"({"role":"assistant","content":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openai_request::messageJSON(c.message).dump(), c.json);
    }
}

TEST(OpenAIRequest, ThinkingOptions) {
    struct Case {
        const char* model;
        // Null when the model gets no extra option. Otherwise the option comes last in the body,
        // after the messages.
        const char* extra;
    } cases[] = {
        {"o3-mini", R"("reasoning_effort":"medium")"},
        {"O1", R"("reasoning_effort":"medium")"},
        {"deepseek-v4-pro", R"("thinking":{"type":"enabled"})"},
        {"kimi-k2.6", nullptr},
        {"gpt-4o", nullptr},
        {"deepseek-chat", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::string dump = openai_request::body({}, {}, c.model).dump();
        // With no messages the body still has an empty "messages" list, whereas an empty tool list
        // leaves the "tools" key out.
        std::string expected =
            std::string(R"({"model":")") + c.model +
            R"(","stream":true,"stream_options":{"include_usage":true},"messages":[])" +
            (c.extra ? std::string(",") + c.extra : std::string()) + "}";
        EXPECT_EQ(dump, expected);
    }
    // An option already in the body wins: "high" is kept and not replaced by the usual "medium".
    Json preset{{"reasoning_effort", "high"}};
    openai_request::applyThinkingIfSupported(preset, "o3");
    EXPECT_EQ(preset["reasoning_effort"], "high");
}

// The request text is made a message at a time; it must read as the whole document does.
TEST(OpenAIRequest, EncodedBodyIsTheDocumentsText) {
    // Broken UTF-8 of three kinds: C3 announces a second byte but a space follows, FF can never
    // occur, and E2 82 is a three-byte character cut short. Both encoders must treat these alike.
    const std::vector<LLMMessage> badText{
        {.role = "user", .content = std::string("caf\xC3 \xFF")},
        {.role = "assistant", .content = "ok", .reasoning = "\xE2\x82"}};
    // Every byte a JSON string escapes, and some it must leave alone.
    const std::vector<LLMMessage> escaped{
        {.role = "user",
         .content = std::string("q\" b\\ \b\f\n\r\t \x01\x1F\x7F caf\xC3\xA9 \xF0\x9F\x99\x82"),
         .images = std::vector<LLMImage>{{"image/png", "a\"b"}}},
        {.role = "assistant",
         .content = std::nullopt,
         .toolCalls = std::vector<LLMToolCall>{{"c\n1", "read\\file", R"({"path":"a\"b"})"}},
         .name = "\x1B",
         .reasoning = "  \n "},
        {.role = "tool", .content = std::string("a") + std::string(1, '\0') + "b"}};
    struct Case {
        const char* name;
        std::vector<LLMMessage> messages;
        std::vector<ToolSpec> tools;
        const char* model;
    } cases[] = {
        {"a full conversation", test::sampleConversation(), test::sampleTools(), "gpt-4o"},
        {"no messages, no tools", {}, {}, "gpt-4o"},
        {"a reasoning model without tools", test::sampleConversation(), {}, "o3-mini"},
        {"a reasoning model with tools", {}, test::sampleTools(), "deepseek-v4-pro"},
        {"text that is not UTF-8", badText, {}, "gpt-4o"},
        {"characters a JSON string escapes", escaped, {}, "gpt-4o"},
        {"a model name with quotes", badText, test::sampleTools(), "x\",\"messages\":[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document's text is the reference. Whoever changes a field in body must change
        // encodedBody with it, or this comparison fails.
        EXPECT_EQ(openai_request::encodedBody(c.messages, c.tools, c.model),
                  dumpJson(openai_request::body(c.messages, c.tools, c.model)));
    }
}

TEST(OpenAIRequest, Headers) {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(openai_request::headers("k", {}), (Headers{{"Authorization", "Bearer k"},
                                                         {"Content-Type", "application/json"},
                                                         {"Accept", "text/event-stream"}}));
    // An empty key still gives a "Bearer " header. Extra headers replace a default whose name
    // matches in any case: "accept" takes over third place with its own spelling and value, while
    // the unmatched one goes to the end, although it was given first.
    EXPECT_EQ(
        openai_request::headers("", {{"Copilot-Integration-Id", "vscode-chat"}, {"accept", "*/*"}}),
        (Headers{{"Authorization", "Bearer "},
                 {"Content-Type", "application/json"},
                 {"accept", "*/*"},
                 {"Copilot-Integration-Id", "vscode-chat"}}));
}

}  // namespace
}  // namespace qv
