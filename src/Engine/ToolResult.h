#pragma once

#include <optional>
#include <string>

namespace qv {

// The outcome of one tool call. Failures are results too: the text goes back to the model and
// `success` alone decides whether the call is shown as failed.
struct ToolResult {
    std::string text;
    bool success = false;
    // A screenshot for the model, standard Base64 without line breaks; set with `imageMime`.
    std::optional<std::string> imageBase64;
    std::optional<std::string> imageMime;

    bool operator==(const ToolResult&) const = default;

    static ToolResult ok(std::string text) { return ToolResult{std::move(text), true, {}, {}}; }
    static ToolResult failure(std::string text) {
        return ToolResult{std::move(text), false, {}, {}};
    }
};

}  // namespace qv
