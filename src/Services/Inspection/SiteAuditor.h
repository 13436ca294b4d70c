#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Models/SiteAuditIssue.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// A small rule-based check of the previewed page. Stateless.
class SiteAuditor {
public:
    // The page script whose result is the `html` an audit reads.
    static constexpr const char* kPageMarkupScript = "document.documentElement.outerHTML";

    // Never empty: a page on which no rule fires gets one all-clear finding. Main thread, as it
    // reads the inspector store.
    static std::vector<SiteAuditIssue> audit(std::string_view html,
                                             const WebInspectorModel& inspector);

    static std::string fixPrompt(const std::vector<SiteAuditIssue>& issues, std::string_view url);
};

}  // namespace qv
