/*
 * Pins the JSON body and the URL path built for Gemini from provider-neutral messages. Whole
 * dumped strings are compared, so key order and left-out keys count as much as values;
 * ordered_json makes that possible by keeping insertion order. The first test covers a full
 * conversation with tools and a thinking model, the second small message lists with unusual
 * shapes, the third the path.
 */
#include "Providers/GeminiRequest.h"

#include "Providers/RequestFixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// Shows the mapping at full size: assistant turns get the role "model", tool results go back under
// "user", and system text moves out of the contents into systemInstruction. Thinking text is sent
// as a text part marked "thought", ahead of the visible answer, and the function calls follow.
TEST(GeminiRequest, BodyForAFullConversation) {
    Json body =
        gemini_request::body(test::sampleConversation(), test::sampleTools(), "gemini-2.5-pro");
    EXPECT_EQ(
        body.dump(),
        R"({"contents":[{"role":"user","parts":[{"text":"Fix the header"},{"inlineData":{"mimeType":"image/png","data":"iVBO"}}]},)"
        R"({"role":"model","parts":[{"text":"Need the file.","thought":true},{"text":"Looking."},)"
        R"({"functionCall":{"name":"read_file","args":{"path":"index.html"}}},{"functionCall":{"name":"list_files","args":{}}}]},)"
        R"({"role":"user","parts":[{"functionResponse":{"name":"read_file","response":{"result":"<h1>Hi</h1>"}}},)"
        R"({"functionResponse":{"name":"list_files","response":{"result":{"files":["index.html"]}}}}]}],)"
        R"("systemInstruction":{"parts":[{"text":"Be brief.\n\nUse tools."}]},)"
        R"("generationConfig":{"thinkingConfig":{"includeThoughts":true}},)"
        R"("tools":[{"functionDeclarations":[{"name":"read_file","description":"Read a file",)"
        R"("parameters":{"type":"object","properties":{"path":{"type":"string"}}}}]}]})");
}

TEST(GeminiRequest, MessageShapes) {
    using Messages = std::vector<LLMMessage>;
    // Neighbouring tool results share one user turn, but a real user message after them starts its
    // own, so the five messages of the first row give four turns. Result text "[1]" is embedded as
    // a JSON array while "x" stays a string, and a result without a name gets an empty one. A
    // signature is written next to its functionCall, and the key is left out where the call has
    // none. A turn with only a reasoning signature yields no parts and disappears.
    struct Case {
        const char* name;
        Messages messages;
        const char* json;
    } cases[] = {
        {"user, model, results, user",
         {{.role = "user", .content = "a"},
          {.role = "assistant",
           .toolCalls = std::vector<LLMToolCall>{{"1", "f", "{}"}, {"2", "g", "{}"}}},
          {.role = "tool", .content = "x", .name = "f"},
          {.role = "tool", .content = "[1]"},
          {.role = "user", .content = "b"}},
         R"({"contents":[{"role":"user","parts":[{"text":"a"}]},)"
         R"({"role":"model","parts":[{"functionCall":{"name":"f","args":{}}},{"functionCall":{"name":"g","args":{}}}]},)"
         R"({"role":"user","parts":[{"functionResponse":{"name":"f","response":{"result":"x"}}},)"
         R"({"functionResponse":{"name":"","response":{"result":[1]}}}]},{"role":"user","parts":[{"text":"b"}]}]})"},
        {"signatures go back on the parts they came on, and only there",
         {{.role = "user", .content = "a"},
          {.role = "assistant",
           .toolCalls = std::vector<LLMToolCall>{{"1", "f", "{}", "c2lnLTE="}, {"2", "g", "{}"}}},
          {.role = "tool", .content = "x", .name = "f"},
          {.role = "tool", .content = "y", .name = "g"}},
         R"({"contents":[{"role":"user","parts":[{"text":"a"}]},)"
         R"({"role":"model","parts":[{"functionCall":{"name":"f","args":{}},"thoughtSignature":"c2lnLTE="},)"
         R"({"functionCall":{"name":"g","args":{}}}]},)"
         R"({"role":"user","parts":[{"functionResponse":{"name":"f","response":{"result":"x"}}},)"
         R"({"functionResponse":{"name":"g","response":{"result":"y"}}}]}]})"},
        {"empty turns are dropped; no generationConfig for 2.0",
         {{.role = "user"}, {.role = "assistant", .reasoningSignature = "s"}},
         R"({"contents":[]})"},
        {"user image without text",
         {{.role = "user", .images = std::vector<LLMImage>{{"image/png", "A"}}}},
         R"({"contents":[{"role":"user","parts":[{"inlineData":{"mimeType":"image/png","data":"A"}}]}]})"},
    };
    // These rows share a model without thinking support and an empty tool list, which is why no
    // expected text holds generationConfig or tools. A row that needs either has to be called
    // differently.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gemini_request::body(c.messages, {}, "gemini-2.0-flash").dump(), c.json);
    }
}

TEST(GeminiRequest, PathEncodesTheModel) {
    EXPECT_EQ(gemini_request::path("gemini-2.5-pro", "streamGenerateContent"),
              "/v1beta/models/gemini-2.5-pro:streamGenerateContent");
    // The model name is percent-encoded: / becomes %2F, ? becomes %3F, = becomes %3D and # becomes
    // %23. A name therefore stays one path segment and cannot add a query or fragment. The colon
    // before the method is written as it is.
    EXPECT_EQ(gemini_request::path("../x?key=1#f", "generateContent"),
              "/v1beta/models/..%2Fx%3Fkey%3D1%23f:generateContent");
}

}  // namespace
}  // namespace qv
