/*
 * Turns a page's markup and the inspector store's figures into a list of findings, and that list
 * into a prompt for the agent. readMarkup lower-cases the markup once and reduces it to flags and
 * an image count by plain text search; nothing here builds a document tree. audit weighs that
 * summary together with the load time, the request statuses and the error count, and needs no
 * markup text by then. fixPrompt takes the findings and writes out those that are not Info.
 */
#include "Services/Inspection/SiteAuditor.h"

#include <glib.h>

#include <memory>

namespace qv {
namespace {

// GLib allocates the strings below, so they must go back through g_free rather than delete.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

std::string lowerCased(std::string_view html) {
    // Lower-casing needs valid UTF-8, and outerHTML may carry lone surrogates.
    GCharPtr valid(g_utf8_make_valid(html.data(), static_cast<gssize>(html.size())));
    // The repaired copy ends in a NUL, hence -1 for the length. Lower-casing may change how many
    // bytes a character takes, so offsets found in the result do not apply to the original markup.
    GCharPtr lower(g_utf8_strdown(valid.get(), -1));
    return lower.get();
}

bool isWordByte(char c) {
    // Plain char may be signed, so the byte is widened as unsigned before the 0x80 test. Bytes
    // from 0x80 up belong to multi-byte characters and count as part of a word.
    auto byte = static_cast<unsigned char>(c);
    return g_ascii_isalnum(c) || c == '_' || byte >= 0x80;
}

// The range from tab to carriage return covers codes 9 to 13, line feed, vertical tab and form
// feed included.
bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether [from, to) holds an attribute name "alt" (a word on its own) followed by "=".
bool hasAltAttribute(std::string_view tag) {
    // Each "alt" is tested on both sides: "salt=" fails on the byte before it, "altitude=" on the
    // byte after it, while "alt = x" passes because spaces before the "=" are skipped.
    for (size_t at = tag.find("alt"); at != std::string_view::npos; at = tag.find("alt", at + 1)) {
        if (at > 0 && isWordByte(tag[at - 1])) continue;
        size_t after = at + 3;
        if (after < tag.size() && isWordByte(tag[after])) continue;
        while (after < tag.size() && isSpaceByte(tag[after])) ++after;
        if (after < tag.size() && tag[after] == '=') return true;
    }
    // A bare alt with no "=" also ends here and reads as missing, while alt="" has already
    // returned true.
    return false;
}

// Image tags ("<img" as a word, up to the next ">") without an alt attribute. One pass over the
// page: every "<img" before the same ">" shares that tag's text, so only the last one of them is
// looked at, and a page with many matches costs no more than one without.
int untaggedImageCount(std::string_view lower) {
    int count = 0;
    size_t at = lower.find("<img");
    while (at != std::string_view::npos) {
        size_t name = at + 4;
        // A longer name such as "<imgx" is not an image tag; the search moves on by one byte.
        if (name < lower.size() && isWordByte(lower[name])) {
            at = lower.find("<img", at + 1);
            continue;
        }
        size_t end = lower.find('>', name);
        // A tag that never closes is not counted, for instance one cut through by the script's
        // limit on the markup's length.
        if (end == std::string_view::npos) break;
        // The last "<img" before this ">": its attributes decide, as the tag closes there.
        size_t last = at;
        for (size_t next = lower.find("<img", last + 1); next != std::string_view::npos && next < end;
             next = lower.find("<img", next + 1)) {
            size_t nextName = next + 4;
            if (nextName < lower.size() && isWordByte(lower[nextName])) continue;
            last = next;
        }
        // In "<img src=a><img alt=b>" the first tag's text is " src=a", which adds one, and the
        // second's is " alt=b", which adds nothing, so the result is 1. In "<img <img alt=b>" only
        // the second start is judged, giving 0.
        if (!hasAltAttribute(lower.substr(last + 4, end - last - 4))) ++count;
        at = lower.find("<img", end + 1);
    }
    return count;
}

bool contains(const std::string& text, std::string_view needle) {
    return text.find(needle) != std::string::npos;
}

}  // namespace

SiteAuditor::Markup SiteAuditor::readMarkup(std::string_view html) {
    // An empty view may hold a null pointer, which GLib does not accept, so an empty page skips
    // the conversion and gets no flags and no images.
    const std::string text = html.empty() ? std::string() : lowerCased(html);
    Markup markup;
    // The needles here and below must be lower case, since the text they are sought in is.
    markup.hasTitle = contains(text, "<title");
    markup.hasDescription =
        contains(text, R"(name="description")") || contains(text, "name='description'");
    markup.hasOpenGraph = contains(text, "og:title");
    markup.untaggedImages = untaggedImageCount(text);
    return markup;
}

std::vector<SiteAuditIssue> SiteAuditor::audit(const Markup& markup,
                                               const WebInspectorModel& inspector) {
    using Severity = SiteAuditIssue::Severity;
    std::vector<SiteAuditIssue> issues;
    auto add = [&issues](std::string title, std::string detail, Severity severity) {
        issues.push_back({Uuid::generate(), std::move(title), std::move(detail), severity});
    };

    if (!markup.hasTitle) {
        add("Missing title", "The page has no <title> tag.", Severity::Critical);
    }
    if (!markup.hasDescription) {
        add("Missing meta description", "Search previews may use weak fallback copy.",
            Severity::Warning);
    }
    if (!markup.hasOpenGraph) {
        add("No Open Graph tags", "Social shares won't render a rich preview.", Severity::Info);
    }
    if (const int images = markup.untaggedImages; images >= 1) {
        add("Images missing alt text", std::to_string(images) + " image tag(s) have no alt text.",
            Severity::Warning);
    }
    // An unmeasured load time raises nothing, and the bound is exclusive: 3000 ms passes, 3001 ms
    // is reported.
    if (const auto load = inspector.performance().loadTimeMs; load && *load > 3000) {
        add("Slow load", "Load time is " + std::to_string(*load) + "ms (above 3s) in the preview.",
            Severity::Warning);
    }
    int failed = 0;
    for (const NetworkRequest& request : inspector.networkRequests()) {
        // The condition adds 1 or 0. A request without a status is not a failure here.
        failed += request.status && *request.status >= 400;
    }
    if (failed >= 1) {
        add("Failed network requests", std::to_string(failed) + " request(s) returned 4xx/5xx.",
            Severity::Critical);
    }
    if (const int errors = inspector.errorCount(); errors >= 1) {
        add("Console errors", std::to_string(errors) + " JavaScript/runtime error(s) captured.",
            Severity::Critical);
    }
    // Has to stay after the last rule, as it relies on the list being empty. Being Info, this
    // finding is left out by fixPrompt.
    if (issues.empty()) {
        add("No major issues",
            "No obvious SEO, accessibility, performance, or runtime problems found.",
            Severity::Info);
    }
    return issues;
}

std::string SiteAuditor::fixPrompt(const std::vector<SiteAuditIssue>& issues,
                                   std::string_view url) {
    std::string lines;
    for (const SiteAuditIssue& issue : issues) {
        // Info findings ask for no fix. A list holding nothing else, such as the all-clear one,
        // leaves `lines` empty and gets the placeholder bullet below.
        if (issue.severity == SiteAuditIssue::Severity::Info) continue;
        if (!lines.empty()) lines += '\n';
        lines += "- [";
        lines += rawValue(issue.severity);
        lines += "] " + issue.title + ": " + issue.detail;
    }
    if (lines.empty()) lines = "- (no critical/warning issues)";

    std::string prompt = "I audited my live site (";
    prompt += url;
    prompt += ") and found these issues:\n\n";
    prompt += lines;
    prompt +=
        "\n\nUse your browser tools to confirm each issue, then find the responsible file(s)\n"
        "in the repository and fix them with write_file. Keep changes minimal and explain\n"
        "what you changed.";
    return prompt;
}

}  // namespace qv
