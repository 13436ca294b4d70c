#include "Services/Inspection/SiteAuditor.h"

#include <glib.h>

#include <memory>

namespace qv {
namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

std::string lowerCased(std::string_view html) {
    // GRegex matches nothing in invalid UTF-8, and outerHTML may carry lone surrogates.
    GCharPtr valid(g_utf8_make_valid(html.data(), static_cast<gssize>(html.size())));
    GCharPtr lower(g_utf8_strdown(valid.get(), -1));
    return lower.get();
}

int untaggedImageCount(const std::string& lower) {
    static GRegex* const regex = g_regex_new(R"re(<img\b(?![^>]*\balt\s*=)[^>]*>)re",
                                             G_REGEX_CASELESS, GRegexMatchFlags{}, nullptr);
    if (regex == nullptr) return 0;
    int count = 0;
    GMatchInfo* match = nullptr;
    g_regex_match_full(regex, lower.c_str(), static_cast<gssize>(lower.size()), 0,
                       GRegexMatchFlags{}, &match, nullptr);
    while (g_match_info_matches(match)) {
        ++count;
        g_match_info_next(match, nullptr);
    }
    g_match_info_free(match);
    return count;
}

bool contains(const std::string& text, std::string_view needle) {
    return text.find(needle) != std::string::npos;
}

}  // namespace

std::vector<SiteAuditIssue> SiteAuditor::audit(std::string_view html,
                                               const WebInspectorModel& inspector) {
    using Severity = SiteAuditIssue::Severity;
    const std::string text = html.empty() ? std::string() : lowerCased(html);
    std::vector<SiteAuditIssue> issues;
    auto add = [&issues](std::string title, std::string detail, Severity severity) {
        issues.push_back({Uuid::generate(), std::move(title), std::move(detail), severity});
    };

    if (!contains(text, "<title")) {
        add("Missing title", "The page has no <title> tag.", Severity::Critical);
    }
    if (!contains(text, R"(name="description")") && !contains(text, "name='description'")) {
        add("Missing meta description", "Search previews may use weak fallback copy.",
            Severity::Warning);
    }
    if (!contains(text, "og:title")) {
        add("No Open Graph tags", "Social shares won't render a rich preview.", Severity::Info);
    }
    if (const int images = untaggedImageCount(text); images >= 1) {
        add("Images missing alt text", std::to_string(images) + " image tag(s) have no alt text.",
            Severity::Warning);
    }
    if (const auto load = inspector.performance().loadTimeMs; load && *load > 3000) {
        add("Slow load", "Load time is " + std::to_string(*load) + "ms (above 3s) in the preview.",
            Severity::Warning);
    }
    int failed = 0;
    for (const NetworkRequest& request : inspector.networkRequests()) {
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
