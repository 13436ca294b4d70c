/*
 * Shows the audit sheet with made-up findings and checks the ring, the badges, the rows and the
 * Fix button. The tests hold the AuditController and push findings into it with setFindings; the
 * open sheet then shows the new ones. A press on Fix comes back through the callback given to the
 * controller.
 */
#include "Views/Preview/AuditSheet.h"

#include <gtest/gtest.h>

#include "Views/Preview/PreviewViewKit.h"
#include "Views/Preview/ScoreRing.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

std::vector<SiteAuditIssue> findings(int critical, int warnings, int info) {
    std::vector<SiteAuditIssue> out;
    // Each issue gets its own Uuid, so repeated titles still count as separate findings; a count
    // of zero adds nothing.
    auto add = [&out](int n, SiteAuditIssue::Severity severity, const char* title) {
        for (int i = 0; i < n; ++i) out.push_back({Uuid::generate(), title, "detail", severity});
    };
    add(critical, SiteAuditIssue::Severity::Critical, "Missing title");
    add(warnings, SiteAuditIssue::Severity::Warning, "Missing meta description");
    add(info, SiteAuditIssue::Severity::Info, "No major issues");
    return out;
}

class AuditSheetTest : public testing::Test {
protected:
    void SetUp() override { test::installPreviewStyles(); }
};

TEST_F(AuditSheetTest, ScoreTintCountsAndFix) {
    struct Case {
        int critical, warnings, info;
        int score;
        ThemeToken tint;
        std::vector<std::string> badges;
        bool fix;
    };
    // The expected scores start at 100 and lose 20 for a critical finding, 8 for a warning and 2
    // for an info: 100 - 20 - 16 - 6 gives 58. Six criticals would give -20 and stop at 0. Fix
    // appears only with a critical or a warning, so twelve infos offer none even at 76.
    const Case cases[] = {
        {0, 0, 1, 98, Theme::success, {"0 critical", "0 warnings", "1 info"}, false},
        {1, 2, 3, 58, Theme::warning, {"1 critical", "2 warnings", "3 info"}, true},
        {6, 0, 0, 0, Theme::danger, {"6 critical", "0 warnings", "0 info"}, true},
        {0, 1, 0, 92, Theme::success, {"0 critical", "1 warnings", "0 info"}, true},
        {0, 0, 12, 76, Theme::warning, {"0 critical", "0 warnings", "12 info"}, false},
    };
    int fixes = 0;
    auto audit = std::make_shared<AuditController>(std::vector<SiteAuditIssue>{},
                                                   "https://acme.example", [&fixes] { ++fixes; });
    auto* sheet = layout::make<AuditSheet>(audit);
    sheet->present();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        audit->setFindings(findings(c.critical, c.warnings, c.info), "https://acme.example");
        test::SizedWindow::settle();
        EXPECT_EQ(sheet->ring().score(), c.score);
        EXPECT_EQ(sheet->ring().tint(), c.tint);
        EXPECT_EQ(sheet->badgeTexts(), c.badges);
        EXPECT_EQ(sheet->rowCount(), static_cast<std::size_t>(c.critical + c.warnings + c.info));
        // An assertion, not an expectation, because the lines below dereference the button.
        ASSERT_EQ(sheet->fixButton() != nullptr, c.fix);
        if (c.fix) {
            // The press is reported and nothing else: the sheet stays open.
            const int before = fixes;
            test::click(*sheet->fixButton());
            EXPECT_EQ(fixes, before + 1);
            EXPECT_TRUE(sheet->get_visible());
        }
    }
    sheet->destroy();
}

TEST_F(AuditSheetTest, NewFindingsReplaceTheShownOnesAndCloseCloses) {
    bool closed = false;
    auto audit = std::make_shared<AuditController>(findings(0, 0, 1), "", [] {});
    auto* sheet = layout::make<AuditSheet>(audit);
    // Passing false runs the handler ahead of the window's own, and returning false lets the close
    // go on.
    sheet->signal_close_request().connect(
        [&closed] {
            closed = true;
            return false;
        },
        false);
    sheet->present();
    test::SizedWindow::settle();
    EXPECT_EQ(sheet->urlText(), "");
    EXPECT_EQ(sheet->fixButton(), nullptr);

    const std::string longURL = "https://acme.example/" + std::string(400, 'a');
    audit->setFindings(findings(1, 0, 0), longURL);
    // Read before the loop settles, so the sheet must take in the new findings within setFindings
    // itself.
    EXPECT_EQ(sheet->ring().score(), 80);
    EXPECT_NE(sheet->fixButton(), nullptr);
    EXPECT_EQ(sheet->urlText().raw(), longURL);
    test::SizedWindow::settle();
    EXPECT_EQ(sheet->get_width(), 560) << "a long address stays on one line";

    test::click(sheet->closeButton());
    test::SizedWindow::settle();
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace qv
