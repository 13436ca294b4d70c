#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Marks text the agent did not get from the user (files, page content, attachments) so the model
// treats it as data. Pure; callable from any thread.
class PromptGuard {
public:
    static constexpr std::string_view kStartMarkerPrefix = "<<<UNTRUSTED_DATA source=\"";
    static constexpr std::string_view kEndMarker = "<<<END_UNTRUSTED_DATA>>>";

    // One "Possible prompt injection: ..." text per matching pattern, in the fixed pattern order.
    static std::vector<std::string> injectionFindings(std::string_view text);

    // The text between marker lines, with a warning and the findings in front when there are any.
    static std::string fence(std::string_view source, std::string_view text);

    PromptGuard() = delete;
};

}  // namespace qv
