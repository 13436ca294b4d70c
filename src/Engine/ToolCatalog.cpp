/*
 * Describes the model's tools as JSON schemas and turns a call into a short label. The two halves
 * share nothing but the tool names, written out as plain strings in both. A tool added or renamed
 * in specs() therefore needs the same change in summary(), or its calls are labelled with the bare
 * name. Labels are built from the raw argument text through ToolArguments, so they work for
 * malformed calls too.
 */
#include "Engine/ToolCatalog.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "Engine/ToolArguments.h"

namespace qv {

namespace {

// The name and description of one tool argument. No type is stored, because makeSpec() declares
// every parameter a string.
struct Param {
    const char* name;
    const char* description;
};

// A schema with parameters always carries "required", even when empty; a tool without parameters
// has an empty "properties" object and no "required" key at all.
ToolSpec makeSpec(const char* name, const char* description, std::initializer_list<Param> params,
                  std::initializer_list<const char*> required) {
    ToolSpec spec;
    spec.name = name;
    spec.description = description;
    spec.parameters["type"] = "object";
    // Taking the JSON type from the field itself keeps this helper in step with ToolSpec.
    auto properties = decltype(spec.parameters)::object();
    for (const Param& p : params) {
        properties[p.name] = {{"type", "string"}, {"description", p.description}};
    }
    spec.parameters["properties"] = std::move(properties);
    // The test looks at the parameters, not at the required names: list_files, whose path is
    // optional, gets an empty array here, while browser_look gets no key.
    if (params.size() > 0) {
        auto list = decltype(spec.parameters)::array();
        for (const char* r : required) {
            list.push_back(r);
        }
        spec.parameters["required"] = std::move(list);
    }
    return spec;
}

}  // namespace

std::vector<ToolSpec> ToolCatalog::specs() {
    std::vector<ToolSpec> out;
    // Matches the ten entries below. It is just a capacity hint, so an eleventh tool would still
    // fit at the cost of a reallocation.
    out.reserve(10);
    // The path is described but not required; summary() mirrors this by showing a missing path as
    // the root.
    out.push_back(makeSpec("list_files", "List files and directories at a path in the repository.",
                           {{"path", "Directory path, or empty for the root."}}, {}));
    out.push_back(makeSpec("read_file", "Read the full UTF-8 contents of a file in the repository.",
                           {{"path", "File path."}}, {"path"}));
    out.push_back(makeSpec("write_file",
                           "Propose a new version of a file. The change is staged for the user to "
                           "review and approve; it is NOT committed immediately.",
                           {{"path", "File path to create or update."},
                            {"content", "The full new file contents."},
                            {"message", "A short commit message."}},
                           {"path", "content", "message"}));
    out.push_back(makeSpec("search_files",
                           "Search the repository for files whose path contains a query string.",
                           {{"query", "Substring to search for in file paths."}}, {"query"}));
    out.push_back(makeSpec("browser_look",
                           "Inspect the live site in the preview browser. Returns the URL, title, "
                           "console errors, failed network requests, performance metrics, and the "
                           "visible page text.",
                           {}, {}));
    out.push_back(
        makeSpec("browser_screenshot",
                 "Capture a screenshot image of the live preview page. Only useful if the "
                 "model supports vision; otherwise returns the text snapshot.",
                 {}, {}));
    out.push_back(makeSpec("browser_navigate", "Navigate the preview browser to a URL.",
                           {{"url", "The URL to load."}}, {"url"}));
    out.push_back(makeSpec("browser_click",
                           "Click an element on the live page, identified by a CSS selector.",
                           {{"selector", "CSS selector of the element to click."}}, {"selector"}));
    out.push_back(
        makeSpec("browser_type",
                 "Type text into an input/textarea on the live page, identified by a CSS selector.",
                 {{"selector", "CSS selector of the field."}, {"text", "Text to type."}},
                 {"selector", "text"}));
    out.push_back(makeSpec("browser_evaluate",
                           "Run arbitrary JavaScript in the live page and return the result. Use "
                           "for advanced inspection or interaction.",
                           {{"js", "JavaScript to evaluate."}}, {"js"}));
    return out;
}

// Never fails on bad arguments: they read as absent, and the label falls back to a placeholder.
std::string ToolCatalog::summary(std::string_view name, std::string_view argumentsJSON) {
    ToolArguments args = ToolArguments::parse(argumentsJSON);
    // An ellipsis stands in for an argument that is missing or not a string. An empty string
    // counts as present, so {"path":""} gives "Read " with nothing after it.
    auto with = [&args](std::string prefix, std::string_view key) {
        std::optional<std::string> value = args.string(key);
        return std::move(prefix) + (value ? *value : std::string("\u2026"));
    };
    // Handled apart from with(), since a missing path and an empty one both mean the root: {} and
    // {"path":""} give "List /", while {"path":"src"} gives "List src".
    if (name == "list_files") {
        std::optional<std::string> path = args.string("path");
        return "List " + (path && !path->empty() ? *path : std::string("/"));
    }
    if (name == "read_file") {
        return with("Read ", "path");
    }
    if (name == "write_file") {
        return with("Edit ", "path");
    }
    if (name == "search_files") {
        return with("Search ", "query");
    }
    if (name == "browser_look") {
        return "Inspect live page";
    }
    if (name == "browser_screenshot") {
        return "Screenshot live page";
    }
    if (name == "browser_navigate") {
        return with("Open ", "url");
    }
    if (name == "browser_click") {
        return with("Click ", "selector");
    }
    // Names the field and leaves out the typed text: selector "#q" with text "hi" gives "Type into
    // #q".
    if (name == "browser_type") {
        return with("Type into ", "selector");
    }
    // The script may run over many lines, so it stays out of the one-line label.
    if (name == "browser_evaluate") {
        return "Run JS on page";
    }
    // A name outside the catalog, which a model can make up, is shown as it came.
    return std::string(name);
}

}  // namespace qv
