/*
 * Checks how audit findings are counted by severity and how the counts become a score, a tint, a
 * badge text and the offer of a fix. AuditSummary::of does the counting, and the score and
 * canFix() follow from its three numbers alone.
 */
#include "Controllers/Preview/AuditSummary.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Info comes first and warnings last, unlike the parameters, so a count that relied on the order
// of the findings would show up.
std::vector<SiteAuditIssue> issues(int critical, int warnings, int info) {
    std::vector<SiteAuditIssue> out;
    auto add = [&out](int n, SiteAuditIssue::Severity severity) {
        for (int i = 0; i < n; ++i) out.push_back({Uuid::generate(), "t", "d", severity});
    };
    add(info, SiteAuditIssue::Severity::Info);
    add(critical, SiteAuditIssue::Severity::Critical);
    add(warnings, SiteAuditIssue::Severity::Warning);
    return out;
}

// The rows fit 100 less 20 for each critical finding, 8 for each warning and 2 for each info,
// stopping at 0. So 1/2/3 gives 100 - 20 - 16 - 6 = 58, and 6/0/0 gives 0 instead of -20.
TEST(AuditSummary, ScoreTintAndFix) {
    struct Case {
        int critical, warnings, info;
        int score;
        ThemeToken tint;
        bool canFix;
    };
    const Case cases[] = {
        {0, 0, 0, 100, Theme::success, false},
        {0, 0, 1, 98, Theme::success, false},   // the clean audit's one info finding
        {0, 0, 10, 80, Theme::success, false},  // info alone never asks for a fix
        {1, 0, 0, 80, Theme::success, true},
        {0, 1, 0, 92, Theme::success, true},
        {1, 2, 3, 58, Theme::warning, true},
        {2, 0, 5, 50, Theme::warning, true},
        {2, 0, 6, 48, Theme::danger, true},
        {6, 0, 0, 0, Theme::danger, true},
        {100, 100, 100, 0, Theme::danger, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.critical << "/" << c.warnings << "/" << c.info);
        const AuditSummary summary = AuditSummary::of(issues(c.critical, c.warnings, c.info));
        EXPECT_EQ(summary, (AuditSummary{c.critical, c.warnings, c.info}));
        EXPECT_EQ(summary.score(), c.score);
        EXPECT_EQ(scoreTint(summary.score()), c.tint);
        EXPECT_EQ(summary.canFix(), c.canFix);
    }
    // The values on both sides of each limit: success starts at 80 and warning at 50, with danger
    // below that.
    for (const auto& [score, tint] :
         std::initializer_list<std::pair<int, ThemeToken>>{{100, Theme::success},
                                                           {80, Theme::success},
                                                           {79, Theme::warning},
                                                           {50, Theme::warning},
                                                           {49, Theme::danger},
                                                           {0, Theme::danger}}) {
        EXPECT_EQ(scoreTint(score), tint) << score;
    }
}

// The word is fixed for each severity, so a count of one still reads "1 warnings".
TEST(AuditSummary, BadgeWordsDoNotChangeWithTheCount) {
    EXPECT_EQ(severityBadgeText(SiteAuditIssue::Severity::Warning, 1), "1 warnings");
    EXPECT_EQ(severityBadgeText(SiteAuditIssue::Severity::Critical, 0), "0 critical");
    EXPECT_EQ(severityBadgeText(SiteAuditIssue::Severity::Info, 12), "12 info");
}

}  // namespace
}  // namespace qv
