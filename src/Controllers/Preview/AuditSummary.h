#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Theme.h"
#include "Models/SiteAuditIssue.h"

namespace qv {

// The figures the audit sheet shows for a list of findings.
struct AuditSummary {
    int critical = 0;
    int warnings = 0;
    int info = 0;

    static AuditSummary of(const std::vector<SiteAuditIssue>& issues);

    // 100 less 20 per critical, 8 per warning and 2 per info finding, kept within 0 to 100.
    int score() const;
    // Worth handing to the agent: at least one critical or warning finding.
    bool canFix() const { return critical + warnings > 0; }

    bool operator==(const AuditSummary&) const = default;
};

// Success from 80, warning from 50, danger below.
ThemeToken scoreTint(int score);

std::string_view severitySymbol(SiteAuditIssue::Severity severity);
ThemeToken severityTint(SiteAuditIssue::Severity severity);
// The count badge: "3 critical", "1 warnings", "0 info" (the word never changes with the count).
std::string severityBadgeText(SiteAuditIssue::Severity severity, int count);

}  // namespace qv
