/*
 * Checks the pure rules behind the change review: the risk level drawn from a list of findings,
 * the tint of each level, the added and removed line counts, what counts as a new file, and the
 * fixed notes and symbols. The tables call static functions on plain values, so the cases don't
 * depend on each other or on their order.
 */
#include "Controllers/Diff/ChangeReview.h"

#include <gtest/gtest.h>

namespace qv {
namespace change_review_test {

TEST(ChangeReview, RiskLevelFromTheJoinedFindings) {
    struct Case {
        const char* name;
        std::vector<std::string> risks;
        RiskLevel level;
    };
    // Matching ignores case and runs over the findings joined with nothing between them: "sec"
    // followed by "ret value" reads "secret". A separator in the join would break that word.
    // Findings that match no high-risk word still give Medium, and only an empty list is Clean.
    const Case cases[] = {
        {"no findings", {}, RiskLevel::Clean},
        {"eval in capitals", {"Uses EVAL on input"}, RiskLevel::High},
        {"external script in mixed case", {"Loads an External Script"}, RiskLevel::High},
        {"secret split across two findings",
         {"Possible api key: sec", "ret value"},
         RiskLevel::High},
        {"other findings", {"Inline event handler", "Mixed content"}, RiskLevel::Medium},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangeReview::riskLevel(c.risks), c.level);
    }
    EXPECT_EQ(riskTint(RiskLevel::High), Theme::danger);
    EXPECT_EQ(riskTint(RiskLevel::Medium), Theme::warning);
    // No row above yields Low, so only its tint is covered here.
    EXPECT_EQ(riskTint(RiskLevel::Low), Theme::info);
    EXPECT_EQ(riskTint(RiskLevel::Clean), Theme::success);
}

TEST(ChangeReview, CountsAndKind) {
    struct Case {
        const char* name;
        // Missing old content is not the same as empty old content: nullopt marks a file that did
        // not exist before.
        std::optional<std::string> oldContent;
        std::string newContent;
        bool deletion;
        int added;
        int removed;
        bool newFile;
    };
    // Blank lines are not counted for a new file: "a\n\nb\n" splits into "a", "", "b" and "",
    // which gives 2 added. In the modified file "b" goes and "d" comes, while "a" and "c" are
    // matched. A deletion is never a new file, even when its old content is missing.
    const Case cases[] = {
        {"new file", std::nullopt, "a\n\nb\n", false, 2, 0, true},
        {"empty new file", std::nullopt, "", false, 0, 0, true},
        {"deletion without old content", std::nullopt, "", true, 0, 0, false},
        {"modified", std::string("a\nb\nc"), "a\nc\nd", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingChange change;
        change.path = "index.html";
        change.oldContent = c.oldContent;
        change.newContent = c.newContent;
        change.isDeletion = c.deletion;
        EXPECT_EQ(ChangeReview::counts(change), (PendingChange::DiffCounts{c.added, c.removed}));
        EXPECT_EQ(ChangeReview::isNewFile(change), c.newFile);
    }
}

TEST(ChangeReview, DeploymentNotesAndSymbols) {
    EXPECT_EQ(ChangeReview::deploymentNote(DeploymentType::Vercel),
              "Vercel will redeploy shortly.");
    EXPECT_EQ(ChangeReview::deploymentNote(DeploymentType::GithubPages),
              "GitHub Pages will rebuild shortly.");
    EXPECT_EQ(ChangeReview::deploymentNote(DeploymentType::SshFtp),
              "SSH/SFTP isn't auto-deployed \u2014 sync the change to your server.");
    EXPECT_EQ(ChangeReview::categorySymbol(ChangeCategory::Design), "paintbrush.fill");
    EXPECT_EQ(ChangeReview::categorySymbol(ChangeCategory::Other), "doc.fill");
}

}  // namespace change_review_test
}  // namespace qv
