/*
 * Looks through text for risky web code, possible secrets and prompt injection, and returns one
 * readable finding for each check that hits. The checks are textual and nothing is parsed or run,
 * so a finding is a hint for the user who reviews the change.
 */
#include "Engine/SecurityScanner.h"

#include "Engine/PromptGuard.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Whether a "<script" tag names a source starting with "http" ("src=" and a quote) before the tag's
// first ">". One pass: the next ">" and the next source are each found once and reused by every
// "<script" before them.
bool externalScript(std::string_view lowered) {
    static constexpr std::string_view kTag = "<script";
    auto nextSource = [lowered](size_t from) {
        for (size_t at = lowered.find("src=", from); at != std::string_view::npos;
             at = lowered.find("src=", at + 1)) {
            std::string_view rest = lowered.substr(at + 4);
            if (rest.size() >= 5 && (rest[0] == '"' || rest[0] == '\'') &&
                rest.substr(1, 4) == "http")
                return at;
        }
        return std::string_view::npos;
    };
    size_t close = 0;
    size_t source = 0;
    bool closeKnown = false;
    bool sourceKnown = false;
    for (size_t at = lowered.find(kTag); at != std::string_view::npos;
         at = lowered.find(kTag, at + 1)) {
        size_t from = at + kTag.size();
        // When there is no further bracket, close is npos and stays valid for later tags; an
        // unclosed tag then counts any source after it as its own.
        if (!closeKnown || close < from) {
            close = lowered.find('>', from);
            closeKnown = true;
        }
        if (!sourceKnown || source < from) {
            source = nextSource(from);
            sourceKnown = true;
        }
        // No source follows this tag, so none can follow a later one either.
        if (source == std::string_view::npos) return false;
        // For a bare script tag at offset 0, from and close are both 7; an image source at 22 lies
        // past close and is not counted.
        if (source < close) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> SecurityScanner::scan(std::string_view content) {
    std::vector<std::string> findings;
    std::string lowered = text::toLower(content);
    // Needles must be in lower case, because the text they are sought in has been lowered.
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
    // Gets the original content, since injectionFindings repairs invalid UTF-8 and lowers the text
    // itself.
    for (std::string& finding : PromptGuard::injectionFindings(content)) {
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace qv
