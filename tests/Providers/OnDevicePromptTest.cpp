/*
 * Checks both directions of a plain-text exchange with a model. buildPrompt flattens messages and
 * tool specs into one string, which also tells the model to reply with a fenced JSON block when it
 * wants a tool; jsonBlocks cuts such blocks out of a reply, and extractToolCalls turns them into
 * calls. Expected strings are compared whole, so one changed space or line break in the prompt
 * wording fails here.
 */
#include "Providers/OnDevicePrompt.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

TEST(OnDevicePrompt, ExamplePromptByteForByte) {
    std::vector<LLMMessage> messages = {
        {.role = "system", .content = "ignored"},
        {.role = "user", .content = "List the pages"},
        {.role = "assistant",
         .content = "",
         .toolCalls = std::vector<LLMToolCall>{{"1", "list_files", R"({"path":""})"}}},
        {.role = "tool", .content = "index.html", .name = "list_files"},
    };
    std::vector<ToolSpec> tools = {{"list_files", "List files", Json{{"type", "object"}}}};
    // The system message is left out altogether, and the empty assistant text gives no
    // "Assistant:" entry, just the tool call line. The tool section follows the transcript and
    // ends without a line break.
    EXPECT_EQ(on_device_prompt::buildPrompt(messages, tools),
              "User: List the pages\n\n"
              "Assistant tool call: list_files {\"path\":\"\"}\n\n"
              "Tool result (list_files): index.html\n\n"
              "Available tools:\n"
              "- list_files: List files Parameters: {\"type\":\"object\"}\n\n"
              "To use a tool, reply with ONLY a JSON code block like:\n"
              "```json\n"
              "{\"name\": \"tool_name\", \"arguments\": { ... }}\n"
              "```\n"
              "To call several tools, use a JSON array of such objects.\n"
              "If no tool is needed, reply with plain text (no code block).");
}

TEST(OnDevicePrompt, TranscriptEntries) {
    std::vector<LLMMessage> messages = {
        {.role = "user"},
        {.role = "assistant", .content = "Sure"},
        {.role = "tool", .content = "ok"},
        {.role = "other", .content = "x"},
    };
    // An absent user text still makes an entry, a tool result without a name is labelled "tool",
    // and an unknown role is dropped. With no tools the whole tool section goes.
    EXPECT_EQ(on_device_prompt::buildPrompt(messages, {}),
              "User: \n\nAssistant: Sure\n\nTool result (tool): ok");
    EXPECT_EQ(on_device_prompt::buildPrompt({{.role = "system", .content = "s"}}, {}), "");
}

// Blocks come back trimmed, so the spaces around {"a":1} in the first case are gone. When plain
// fences are used instead, their content counts too: [1] is kept and the word text is not.
TEST(OnDevicePrompt, JsonBlocks) {
    struct Case {
        const char* name;
        const char* reply;
        Strings blocks;
    } cases[] = {
        {"json fence", "Sure\n```json\n {\"a\":1} \n```\nbye", {"{\"a\":1}"}},
        {"json fence wins over a plain one",
         "```\n{\"b\":2}\n```\n```json\n{\"a\":1}\n```",
         {"{\"a\":1}"}},
        {"plain fence when no json fence", "```\n[1]\n```\n```\ntext\n```", {"[1]"}},
        {"upper-case JSON is never read", "```JSON\n{\"a\":1}\n```", {}},
        {"unclosed json fence", "```json\n{\"a\":1}", {}},
        {"empty json block is taken", "```json```", {""}},
        {"two json blocks", "```json\n1\n``` and ```json\n2\n```", {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_device_prompt::jsonBlocks(c.reply), c.blocks);
    }
}

// One odd element can cost a whole array: [{"name":"a"},1] gives no call because 1 is not an
// object, while {"x":1} is merely passed over and "a" beside it stays. Arguments survive as an
// object or array and otherwise become {}.
TEST(OnDevicePrompt, ToolCalls) {
    struct Case {
        const char* name;
        const char* reply;
        Strings calls;  // name + " " + argumentsJSON
    } cases[] = {
        {"one object",
         "```json\n{\"name\":\"read_file\",\"arguments\":{\"path\":\"a.html\"}}\n```",
         {"read_file {\"path\":\"a.html\"}"}},
        {"array in order",
         "```json\n[{\"name\":\"a\"},{\"name\":\"b\",\"arguments\":[1]}]\n```",
         {"a {}", "b [1]"}},
        {"two blocks in text order",
         "```json\n{\"name\":\"a\"}\n```\n```json\n{\"name\":\"b\"}\n```",
         {"a {}", "b {}"}},
        {"arguments text, number, null",
         "```json\n[{\"name\":\"a\",\"arguments\":\"x\"},{\"name\":\"b\",\"arguments\":1},{"
         "\"name\":\"c\",\"arguments\":null}]\n```",
         {"a {}", "b {}", "c {}"}},
        {"numeric name", "```json\n{\"name\":1}\n```", {}},
        {"no name", "```json\n{\"tool\":\"a\"}\n```", {}},
        {"array with a number", "```json\n[{\"name\":\"a\"},1]\n```", {}},
        {"array elements without text name are skipped",
         "```json\n[{\"name\":\"a\"},{\"x\":1}]\n```",
         {"a {}"}},
        {"bad JSON is skipped", "```json\n{nope\n```\n```json\n{\"name\":\"b\"}\n```", {"b {}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings calls;
        // The replies carry no ids, so extractToolCalls has to supply one; just its length can be
        // checked here.
        for (const LLMToolCall& call : on_device_prompt::extractToolCalls(c.reply)) {
            calls.push_back(call.name + " " + call.argumentsJSON);
            EXPECT_EQ(call.id.size(), 36u);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace qv
