/*
 * Maps audit severities to text and back, with the reverse look-up comparing against rawValue.
 */
#include "Models/SiteAuditIssue.h"

namespace qv {

std::string_view rawValue(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Info:
            return "Info";
        case SiteAuditIssue::Severity::Warning:
            return "Warning";
        case SiteAuditIssue::Severity::Critical:
            return "Critical";
    }
    // A value outside the enum reads as Info, the field's own default, so the text is never empty.
    return "Info";
}

std::optional<SiteAuditIssue::Severity> severityFromRaw(std::string_view raw) {
    for (auto severity : SiteAuditIssue::kAllSeverities) {
        if (rawValue(severity) == raw) return severity;
    }
    return std::nullopt;
}

}  // namespace qv
