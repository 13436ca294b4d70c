/*
 * Checks the controller that holds a page's audit findings and passes a wish to fix them to a
 * callback. canFix() depends on the severities, and fix() runs the callback only when it is true.
 * setFindings() replaces the findings and the address together and signals one change.
 */
#include "Controllers/Preview/AuditController.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Core/Uuid.h"

namespace qv {
namespace {

std::vector<SiteAuditIssue> findings(int critical, int warnings, int info) {
    std::vector<SiteAuditIssue> out;
    auto add = [&out](int n, SiteAuditIssue::Severity severity) {
        for (int i = 0; i < n; ++i) out.push_back({Uuid::generate(), "title", "detail", severity});
    };
    add(critical, SiteAuditIssue::Severity::Critical);
    add(warnings, SiteAuditIssue::Severity::Warning);
    add(info, SiteAuditIssue::Severity::Info);
    return out;
}

// Info findings alone, as in 0/0/5, are not worth fixing; one warning or one critical finding is
// enough.
TEST(AuditController, FixHandsOnOnlyWhatIsWorthFixing) {
    struct Case {
        int critical, warnings, info;
        bool fixes;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {0, 0, 5, false}, {1, 0, 0, true}, {0, 1, 0, true}, {2, 3, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.critical << "/" << c.warnings << "/" << c.info);
        int fixes = 0;
        AuditController audit(findings(c.critical, c.warnings, c.info), "https://acme.example",
                              [&fixes] { ++fixes; });
        EXPECT_EQ(audit.canFix(), c.fixes);
        audit.fix();
        EXPECT_EQ(fixes, c.fixes ? 1 : 0);
    }
}

TEST(AuditController, LaterFindingsReplaceTheShownOnes) {
    // A null callback is allowed. The later findings are worth fixing, so the fix() at the end
    // gets past that condition and must still cope with having nothing to call.
    AuditController audit(findings(0, 0, 1), "", nullptr);
    int changes = 0;
    audit.signalChanged().connect([&changes] { ++changes; });
    const std::string longAddress = "https://acme.example/" + std::string(400, 'a');
    audit.setFindings(findings(1, 1, 0), longAddress);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(audit.issues().size(), 2u);
    // The 421-character address is kept whole.
    EXPECT_EQ(audit.address(), longAddress);
    EXPECT_EQ(audit.summary(), (AuditSummary{1, 1, 0}));
    // Without a hand-off nothing happens, worth fixing or not.
    audit.fix();
}

}  // namespace
}  // namespace qv
