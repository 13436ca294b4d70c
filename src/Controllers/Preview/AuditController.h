#pragma once

#include <sigc++/signal.h>

#include <functional>
#include <string>
#include <vector>

#include "Controllers/Preview/AuditSummary.h"
#include "Models/SiteAuditIssue.h"

namespace qv {

// What one audit sheet shows: the findings of the last audit to finish, the address they were
// read from, and the hand-off of the worth-fixing ones to the agent. Main thread only.
class AuditController {
public:
    // `onFix` runs for "Fix with AI"; it decides whether the sheet goes.
    AuditController(std::vector<SiteAuditIssue> issues, std::string address,
                    std::function<void()> onFix);

    sigc::signal<void()>& signalChanged() { return changed_; }

    const std::vector<SiteAuditIssue>& issues() const { return issues_; }
    // As it stands, never shortened here.
    const std::string& address() const { return address_; }
    AuditSummary summary() const { return AuditSummary::of(issues_); }
    bool canFix() const { return summary().canFix(); }

    // A later audit replaces every shown finding.
    void setFindings(std::vector<SiteAuditIssue> issues, std::string address);
    // Nothing when no finding is worth fixing.
    void fix();

private:
    std::vector<SiteAuditIssue> issues_;
    std::string address_;
    std::function<void()> onFix_;
    sigc::signal<void()> changed_;
};

}  // namespace qv
