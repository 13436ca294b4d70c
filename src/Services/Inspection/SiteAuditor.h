#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SiteAuditIssue.h"
#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// A small rule-based check of the previewed page. Stateless.
class SiteAuditor {
public:
    // The page script whose result is the `html` an audit reads: the markup's first
    // kMaxMarkupCharacters, so that a page of any size costs a bounded read and a bounded scan.
    static constexpr std::size_t kMaxMarkupCharacters = 2'000'000;
    static constexpr const char* kPageMarkupScript =
        "(() => { const h = document.documentElement.outerHTML;"
        " return h.length > 2000000 ? h.slice(0, 2000000) : h; })()";

    // What the markup rules see. Reading it takes time linear in the markup and touches nothing
    // shared, so it may run on a worker thread.
    struct Markup {
        bool hasTitle = false;
        bool hasDescription = false;
        bool hasOpenGraph = false;
        int untaggedImages = 0;
    };
    static Markup readMarkup(std::string_view html);

    // Never empty: a page on which no rule fires gets one all-clear finding. Main thread, as it
    // reads the inspector store.
    static std::vector<SiteAuditIssue> audit(const Markup& markup,
                                             const WebInspectorModel& inspector);
    static std::vector<SiteAuditIssue> audit(std::string_view html,
                                             const WebInspectorModel& inspector) {
        return audit(readMarkup(html), inspector);
    }

    static std::string fixPrompt(const std::vector<SiteAuditIssue>& issues, std::string_view url);
};

}  // namespace qv
