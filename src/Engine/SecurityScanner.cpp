#include "Engine/SecurityScanner.h"

#include <glib.h>

#include "Engine/PromptGuard.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

bool externalScript(const std::string& lowered) {
    // Compiled once; matching a shared GRegex is reentrant.
    static GRegex* const regex =
        g_regex_new("<script[^>]*src=[\"']http", GRegexCompileFlags{}, GRegexMatchFlags{}, nullptr);
    if (regex == nullptr) {
        return false;
    }
    return g_regex_match_full(regex, lowered.c_str(), static_cast<gssize>(lowered.size()), 0,
                              GRegexMatchFlags{}, nullptr, nullptr);
}

}  // namespace

std::vector<std::string> SecurityScanner::scan(std::string_view content) {
    std::vector<std::string> findings;
    std::string lowered = text::toLower(content);
    auto contains = [&lowered](std::string_view needle) {
        return lowered.find(needle) != std::string::npos;
    };
    if (contains("eval(")) {
        findings.emplace_back("Uses eval(), which can run arbitrary code.");
    }
    if (contains("document.write")) {
        findings.emplace_back("Uses document.write (XSS-prone).");
    }
    if (contains("innerhtml")) {
        findings.emplace_back("Sets innerHTML \u2014 verify it isn't user-controlled.");
    }
    if (externalScript(lowered)) {
        findings.emplace_back("Loads an external script over the network.");
    }
    if (contains("sk-") || contains("api_key") || contains("secret")) {
        findings.emplace_back("May contain a hard-coded secret or API key.");
    }
    for (std::string& finding : PromptGuard::injectionFindings(content)) {
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace qv
