#include "Providers/AnthropicRequest.h"

#include "Providers/RequestFixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

TEST(AnthropicRequest, BodyForAFullConversation) {
    Json body = anthropic_request::body(test::sampleConversation(), test::sampleTools(),
                                        "claude-sonnet-4-5");
    EXPECT_EQ(
        body.dump(),
        R"({"model":"claude-sonnet-4-5","max_tokens":16000,"messages":[)"
        R"({"role":"user","content":[{"type":"text","text":"Fix the header"},)"
        R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"iVBO"}}]},)"
        R"({"role":"assistant","content":[{"type":"thinking","thinking":"Need the file.","signature":"sig"},)"
        R"({"type":"text","text":"Looking."},)"
        R"({"type":"tool_use","id":"c1","name":"read_file","input":{"path":"index.html"}},)"
        R"({"type":"tool_use","id":"c2","name":"list_files","input":{}}]},)"
        R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"c1","content":"<h1>Hi</h1>"},)"
        R"({"type":"tool_result","tool_use_id":"c2","content":"{\"files\":[\"index.html\"]}"}]}],)"
        R"("thinking":{"type":"enabled","budget_tokens":8000},"system":"Be brief.\n\nUse tools.",)"
        R"("tools":[{"name":"read_file","description":"Read a file",)"
        R"("input_schema":{"type":"object","properties":{"path":{"type":"string"}}}}]})");
}

TEST(AnthropicRequest, ModelAndSystemRules) {
    Json plain = anthropic_request::body({LLMMessage{.role = "user", .content = "hi"}}, {},
                                         "claude-3-5-haiku");
    EXPECT_EQ(
        plain.dump(),
        R"({"model":"claude-3-5-haiku","max_tokens":8192,"messages":[{"role":"user","content":[{"type":"text","text":"hi"}]}]})");

    // A system message without content still adds the separator once text is there.
    Json system = anthropic_request::body(
        {LLMMessage{.role = "system", .content = "A"}, LLMMessage{.role = "system"},
         LLMMessage{.role = "system", .content = "B"}},
        {}, "x");
    EXPECT_EQ(system["system"], "A\n\n\n\nB");
    EXPECT_FALSE(
        anthropic_request::body({LLMMessage{.role = "system"}}, {}, "x").contains("system"));
}

TEST(AnthropicRequest, MessageShapes) {
    using Messages = std::vector<LLMMessage>;
    struct Case {
        const char* name;
        Messages messages;
        const char* json;
    } cases[] = {
        {"trailing tool results form the last message",
         {{.role = "user", .content = "u"},
          {.role = "assistant",
           .toolCalls = std::vector<LLMToolCall>{{"a", "f", "{}"}, {"b", "g", "[1]"}}},
          {.role = "tool", .content = "r1", .toolCallID = "a"},
          {.role = "tool", .toolCallID = "b", .name = "g"}},
         R"([{"role":"user","content":[{"type":"text","text":"u"}]},)"
         R"({"role":"assistant","content":[{"type":"tool_use","id":"a","name":"f","input":{}},{"type":"tool_use","id":"b","name":"g","input":[1]}]},)"
         R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"r1"},{"type":"tool_result","tool_use_id":"b","content":""}]}])"},
        {"results flush before the next assistant turn",
         {{.role = "assistant", .toolCalls = std::vector<LLMToolCall>{{"a", "f", "{}"}}},
          {.role = "tool", .content = "r"},
          {.role = "assistant", .content = "done"}},
         R"([{"role":"assistant","content":[{"type":"tool_use","id":"a","name":"f","input":{}}]},)"
         R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"","content":"r"}]},)"
         R"({"role":"assistant","content":[{"type":"text","text":"done"}]}])"},
        {"user image without text has no empty text block",
         {{.role = "user",
           .images = std::vector<LLMImage>{{"image/png", "A"}, {"image/gif", "B"}}}},
         R"([{"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image/png","data":"A"}},)"
         R"({"type":"image","source":{"type":"base64","media_type":"image/gif","data":"B"}}]}])"},
        {"an empty assistant turn and a blank user turn are dropped",
         {{.role = "user", .content = "u"},
          {.role = "assistant"},
          {.role = "user", .content = " \n"}},
         R"([{"role":"user","content":[{"type":"text","text":"u"}]}])"},
        {"redacted data wins over reasoning",
         {{.role = "assistant",
           .content = "x",
           .reasoning = "r",
           .reasoningSignature = "s",
           .reasoningRedactedData = "D"}},
         R"([{"role":"assistant","content":[{"type":"redacted_thinking","data":"D"},{"type":"text","text":"x"}]}])"},
        {"reasoning without a signature is not sent",
         {{.role = "assistant", .content = "x", .reasoning = "r"}},
         R"([{"role":"assistant","content":[{"type":"text","text":"x"}]}])"},
        {"unknown roles are skipped", {{.role = "developer", .content = "x"}}, R"([])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(anthropic_request::body(c.messages, {}, "m")["messages"].dump(), c.json);
    }
}

}  // namespace
}  // namespace qv
