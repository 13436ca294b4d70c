/*
 * Fixes the two things the tool catalog provides: the specifications of the tools and the short
 * label for a single tool call. Names, descriptions, parameter schemas and their order are
 * compared exactly, so a tool that is added, moved or reworded needs the same change in the table
 * here. Labels are built from a tool name and the raw JSON text of its arguments, which may be
 * malformed.
 */
#include "Engine/ToolCatalog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(ToolCatalog, SpecsSerialiseExactly) {
    struct Expected {
        const char* name;
        const char* description;
        const char* parameters;
    };
    // An empty "required" list and a missing one are different texts: list_files has the empty
    // list because its path is optional, while browser_look and browser_screenshot take no
    // arguments and leave the key out.
    const Expected expected[] = {
        {"list_files", "List files and directories at a path in the repository.",
         R"({"type":"object","properties":{"path":{"type":"string","description":"Directory path, or empty for the root."}},"required":[]})"},
        {"read_file", "Read the full UTF-8 contents of a file in the repository.",
         R"({"type":"object","properties":{"path":{"type":"string","description":"File path."}},"required":["path"]})"},
        {"write_file",
         "Propose a new version of a file. The change is staged for the user to review and "
         "approve; it is NOT committed immediately.",
         R"({"type":"object","properties":{"path":{"type":"string","description":"File path to create or update."},"content":{"type":"string","description":"The full new file contents."},"message":{"type":"string","description":"A short commit message."}},"required":["path","content","message"]})"},
        {"search_files", "Search the repository for files whose path contains a query string.",
         R"({"type":"object","properties":{"query":{"type":"string","description":"Substring to search for in file paths."}},"required":["query"]})"},
        {"browser_look",
         "Inspect the live site in the preview browser. Returns the URL, title, console errors, "
         "failed network requests, performance metrics, and the visible page text.",
         R"({"type":"object","properties":{}})"},
        {"browser_screenshot",
         "Capture a screenshot image of the live preview page. Only useful if the model supports "
         "vision; otherwise returns the text snapshot.",
         R"({"type":"object","properties":{}})"},
        {"browser_navigate", "Navigate the preview browser to a URL.",
         R"({"type":"object","properties":{"url":{"type":"string","description":"The URL to load."}},"required":["url"]})"},
        {"browser_click", "Click an element on the live page, identified by a CSS selector.",
         R"({"type":"object","properties":{"selector":{"type":"string","description":"CSS selector of the element to click."}},"required":["selector"]})"},
        {"browser_type",
         "Type text into an input/textarea on the live page, identified by a CSS selector.",
         R"({"type":"object","properties":{"selector":{"type":"string","description":"CSS selector of the field."},"text":{"type":"string","description":"Text to type."}},"required":["selector","text"]})"},
        {"browser_evaluate",
         "Run arbitrary JavaScript in the live page and return the result. Use for advanced "
         "inspection or interaction.",
         R"({"type":"object","properties":{"js":{"type":"string","description":"JavaScript to evaluate."}},"required":["js"]})"},
    };
    std::vector<ToolSpec> specs = ToolCatalog::specs();
    // This has to stop the test on a mismatch, because the loop uses the index of one list to read
    // the other.
    ASSERT_EQ(specs.size(), std::size(expected));
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(specs[i].name, expected[i].name);
        EXPECT_EQ(specs[i].description, expected[i].description);
        // Written in table order, so the compact text is exact, not merely equivalent.
        EXPECT_EQ(specs[i].parameters.dump(), expected[i].parameters);
    }
}

TEST(ToolCatalog, Labels) {
    struct Case {
        const char* name;
        const char* args;
        std::string label;
    };
    // A path that is missing, of the wrong type or in unreadable JSON does not fail but falls
    // back: list_files shows "/" and read_file an ellipsis. An empty string is treated by tool: it
    // means the root for list_files, but stays empty for search_files, giving "Search " with its
    // trailing space. The browser_type label names the field and leaves out the typed text, so
    // "secret words" does not show up. Names are matched by exact case, and an unknown one such as
    // "Read_File" is returned as its own label.
    const Case cases[] = {
        {"list_files", "{}", "List /"},
        {"list_files", R"({"path":""})", "List /"},
        {"list_files", R"({"path":7})", "List /"},
        {"list_files", R"({"path":"src"})", "List src"},
        {"read_file", R"({"path":"index.html"})", "Read index.html"},
        {"read_file", "{not json", "Read \u2026"},
        {"read_file", R"({"path":null})", "Read \u2026"},
        {"read_file", R"(["path"])", "Read \u2026"},
        {"write_file", R"({"path":"a.css","content":"x"})", "Edit a.css"},
        {"search_files", R"({"query":""})", "Search "},
        {"browser_look", "", "Inspect live page"},
        {"browser_screenshot", "{}", "Screenshot live page"},
        {"browser_navigate", R"({"url":"https://example.com"})", "Open https://example.com"},
        {"browser_click", R"({"selector":"#buy"})", "Click #buy"},
        {"browser_type", R"({"selector":"input[name=q]","text":"secret words"})",
         "Type into input[name=q]"},
        {"browser_evaluate", R"({"js":"1+1"})", "Run JS on page"},
        {"Read_File", R"({"path":"a"})", "Read_File"},
        {"deploy_now", "{}", "deploy_now"},
    };
    for (const Case& c : cases) {
        // The arguments belong in the trace because several rows share a tool name and differ in
        // nothing else.
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        EXPECT_EQ(ToolCatalog::summary(c.name, c.args), c.label);
    }
}

}  // namespace
}  // namespace qv
