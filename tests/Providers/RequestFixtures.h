/*
 * Supplies fixed input for tests of request building: one conversation and one tool list, made
 * anew on each call so a test may change its copy. The conversation's tool results refer back to
 * the assistant's calls through the ids c1 and c2.
 */
#pragma once

#include "Providers/LLMMessage.h"
#include "Providers/ToolSpec.h"

#include <vector>

namespace qv::test {

// A conversation with system text, an image, tool calls and tool results, shared by the request
// builder and backend tests.
inline std::vector<LLMMessage> sampleConversation() {
    // The second call's arguments are deliberately not JSON, so a consumer that parses them meets
    // both the good and the bad case.
    return {
        LLMMessage{.role = "system", .content = "Be brief."},
        LLMMessage{.role = "system", .content = "Use tools."},
        LLMMessage{.role = "user",
                   .content = "Fix the header",
                   .images = std::vector<LLMImage>{{"image/png", "iVBO"}}},
        LLMMessage{
            .role = "assistant",
            .content = "Looking.",
            .toolCalls = std::vector<LLMToolCall>{{"c1", "read_file", R"({"path":"index.html"})"},
                                                  {"c2", "list_files", "not json"}},
            .reasoning = "Need the file.",
            .reasoningSignature = "sig"},
        LLMMessage{
            .role = "tool", .content = "<h1>Hi</h1>", .toolCallID = "c1", .name = "read_file"},
        LLMMessage{.role = "tool",
                   .content = R"({"files":["index.html"]})",
                   .toolCallID = "c2",
                   .name = "list_files"},
    };
}

// Only read_file is declared, although the conversation also calls list_files. The ordered JSON
// type keeps "type" ahead of "properties" when the schema is written out.
inline std::vector<ToolSpec> sampleTools() {
    return {ToolSpec{"read_file", "Read a file",
                     nlohmann::ordered_json{{"type", "object"},
                                            {"properties", {{"path", {{"type", "string"}}}}}}}};
}

}  // namespace qv::test
