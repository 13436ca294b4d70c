/*
 * Turns audit findings into counts per severity, a score from those counts, and the symbols, tints
 * and badge texts that present them. The severity switches have no default, so compiler warnings
 * can point out an enumerator added later.
 */
#include "Controllers/Preview/AuditSummary.h"

#include <algorithm>

namespace qv {

AuditSummary AuditSummary::of(const std::vector<SiteAuditIssue>& issues) {
    AuditSummary summary;
    for (const SiteAuditIssue& issue : issues) {
        switch (issue.severity) {
            case SiteAuditIssue::Severity::Critical:
                ++summary.critical;
                break;
            case SiteAuditIssue::Severity::Warning:
                ++summary.warnings;
                break;
            case SiteAuditIssue::Severity::Info:
                ++summary.info;
                break;
        }
    }
    return summary;
}

int AuditSummary::score() const {
    // Computed in long long so large counts cannot overflow before the clamp. 2 critical, 3
    // warnings and 1 info give 100 - 40 - 24 - 2 = 34; 6 critical give -20, which becomes 0.
    const long long raw = 100LL - 20LL * critical - 8LL * warnings - 2LL * info;
    return static_cast<int>(std::clamp(raw, 0LL, 100LL));
}

ThemeToken scoreTint(int score) {
    // A single critical finding scores exactly 80 and still gets the success tint; one more
    // warning makes it 72 and changes the tint.
    if (score >= 80) return Theme::success;
    if (score >= 50) return Theme::warning;
    return Theme::danger;
}

std::string_view severitySymbol(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return "xmark.octagon.fill";
        case SiteAuditIssue::Severity::Warning:
            return "exclamationmark.triangle.fill";
        case SiteAuditIssue::Severity::Info:
            return "info.circle.fill";
    }
    // Reached only by a value that matches no case, which is then shown as info.
    return "info.circle.fill";
}

ThemeToken severityTint(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return Theme::danger;
        case SiteAuditIssue::Severity::Warning:
            return Theme::warning;
        case SiteAuditIssue::Severity::Info:
            return Theme::info;
    }
    return Theme::info;
}

std::string severityBadgeText(SiteAuditIssue::Severity severity, int count) {
    std::string text = std::to_string(count);
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return text + " critical";
        case SiteAuditIssue::Severity::Warning:
            return text + " warnings";
        case SiteAuditIssue::Severity::Info:
            return text + " info";
    }
    return text;
}

}  // namespace qv
