#pragma once

#include <expected>
#include <string>

namespace qv {

enum class BrowserError { EvaluationFailed, NotOpen };

// A failed page operation. `detail` is the page's own description of a script error; it is page
// content, shown to the agent as it stands.
struct BrowserFailure {
    BrowserError code = BrowserError::NotOpen;
    std::string detail;

    bool operator==(const BrowserFailure&) const = default;
};

// The user-facing text: "Browser script failed: " + detail, or the preview-not-open text.
std::string userMessage(const BrowserFailure& failure);

template <typename T>
using BrowserResult = std::expected<T, BrowserFailure>;

}  // namespace qv
