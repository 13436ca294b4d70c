#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Uuid.h"

namespace qv {

// One finding of the site audit.
struct SiteAuditIssue {
    enum class Severity { Info, Warning, Critical };
    static constexpr Severity kAllSeverities[] = {Severity::Info, Severity::Warning,
                                                  Severity::Critical};

    Uuid id;
    std::string title;
    std::string detail;
    Severity severity = Severity::Info;

    bool operator==(const SiteAuditIssue&) const = default;
};

// "Info", "Warning", "Critical": also the severity texts of a debug brief.
std::string_view rawValue(SiteAuditIssue::Severity severity);
std::optional<SiteAuditIssue::Severity> severityFromRaw(std::string_view raw);

}  // namespace qv
