/*
 * Pins the text, score and choice rules of the debug brief by building small DebugBrief values by
 * hand and comparing what the rule functions return. The tests share no state, so they can run in
 * any order. Expected strings are spelled out in full, so a change of wording or punctuation in
 * the rules has to be made here too.
 */
#include "Controllers/Preview/DebugBriefRules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace debug_brief;

// Derives the detail from the title, so an expected row can be written from severity and title
// alone: "Slow load" gives "detail of Slow load".
DebugBrief::Finding finding(const char* severity, const char* title) {
    return {Uuid::generate(), severity, title, "detail of " + std::string(title)};
}

TEST(DebugBriefRules, SectionsCapTheRowsButCountThemAll) {
    DebugBrief brief;
    // Twenty errors exceed the twelve rows a section lists, so count and row total must differ.
    // The numbered texts show that the first twelve are kept, not the last.
    for (int i = 1; i <= 20; ++i) brief.consoleErrors.push_back("error " + std::to_string(i));
    brief.failedRequests = {{Uuid::generate(), "GET", "https://acme.example/api/cart", 404}};
    brief.audit = {finding("Warning", "Slow load"), finding("Info", "No Open Graph tags"),
                   finding("Critical", "Missing title")};

    const auto all = sections(brief);
    EXPECT_EQ(all[0].title, "Console errors");
    EXPECT_EQ(all[0].count, 20u);
    ASSERT_EQ(all[0].rows.size(), 12u);
    EXPECT_EQ(all[0].rows.front(), "error 1");
    EXPECT_EQ(all[0].rows.back(), "error 12");

    EXPECT_EQ(all[1].rows,
              (std::vector<std::string>{"GET https://acme.example/api/cart \u2192 404"}));

    // Info findings stay in the brief but are not listed.
    EXPECT_EQ(all[2].count, 2u);
    // Rows keep the order of the audit and are not sorted by severity: Warning stays ahead of
    // Critical once the Info finding between them drops out.
    EXPECT_EQ(all[2].rows, (std::vector<std::string>{
                               "[Warning] Slow load \u2014 detail of Slow load",
                               "[Critical] Missing title \u2014 detail of Missing title"}));

    // A section with nothing in it is still returned and carries the text to show in place of
    // rows.
    EXPECT_EQ(all[3].count, 0u);
    EXPECT_EQ(all[3].emptyText, "No injection patterns in the page.");
}

TEST(DebugBriefRules, ScoreTintAndAllClear) {
    // Having no brief counts as the worst case, so it cannot pass for a site without problems.
    EXPECT_EQ(score(std::nullopt), 0);
    EXPECT_EQ(scoreTint(std::nullopt), Theme::danger);
    EXPECT_FALSE(allClear(std::nullopt));

    DebugBrief brief;
    brief.audit = {finding("Info", "No Open Graph tags"), finding("Info", "No description")};
    EXPECT_EQ(score(brief), 96);
    EXPECT_TRUE(allClear(brief)) << "info findings alone are all clear";
    brief.consoleErrors = {"boom"};
    EXPECT_FALSE(allClear(brief));

    // The score is set through the counts: each Critical takes 20 from 100 and each Info 2. Two
    // and five give 100 - 40 - 10 = 50, the last warning value met here; one more Info gives 48
    // and danger.
    auto withFindings = [](int critical, int info) {
        DebugBrief b;
        for (int i = 0; i < critical; ++i) b.audit.push_back(finding("Critical", "c"));
        for (int i = 0; i < info; ++i) b.audit.push_back(finding("Info", "i"));
        return b;
    };
    EXPECT_EQ(scoreTint(withFindings(1, 0)), Theme::success);  // 80
    EXPECT_EQ(scoreTint(withFindings(2, 5)), Theme::warning);  // 50
    EXPECT_EQ(scoreTint(withFindings(2, 6)), Theme::danger);   // 48
}

TEST(DebugBriefRules, ContextRows) {
    DebugBrief brief;
    brief.context.slug = "\u2014";
    brief.context.branch = "\u2014";
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(contextRows(brief, std::nullopt), (Rows{{"Repo", "\u2014 @ \u2014"}}))
        << "without a site only the Repo row shows";

    brief.context.slug = "acme/site";
    brief.context.branch = "main";
    brief.context.liveURL = "acme.example";
    brief.stagedChanges = 3;
    brief.lastAgentError = "Rate limited";
    EXPECT_EQ(contextRows(brief, std::string("/w/acme/site")),
              (Rows{{"Repo", "acme/site @ main"},
                    {"On disk", "/w/acme/site"},
                    {"Live", "acme.example"},
                    {"Staged", "3 uncommitted change(s)"},
                    {"Last error", "Rate limited"}}));
}

TEST(DebugBriefRules, TerminalCommandQuotesTheCloneOnly) {
    // A single-quoted shell string cannot contain a quote, so the one in the path closes the
    // string, adds an escaped quote and opens it again.
    EXPECT_EQ(terminalCommand("/usr/local/bin/codex", std::string("/tmp/o'neil")),
              "cd '/tmp/o'\\''neil' && /usr/local/bin/codex");
    EXPECT_EQ(terminalCommand("/usr/bin/claude", std::nullopt), "/usr/bin/claude");
    EXPECT_EQ(terminalCommand("/usr/bin/claude", std::string()), "/usr/bin/claude");
    EXPECT_EQ(terminalAlertMessage("cd '/tmp/o'\\''neil' && codex"),
              "This opens a terminal window running `cd '/tmp/o'\\''neil' && codex`. The debug "
              "brief is in the repo and a tailored prompt is on your clipboard \u2014 paste it to "
              "start. The agent will have edit access to the repo.");
}

TEST(DebugBriefRules, TargetsAndLabels) {
    EXPECT_EQ(targetForAgent("codex"), AgentTarget::Codex);
    EXPECT_EQ(targetForAgent("claude"), AgentTarget::Claude);
    // An id that matches no agent exactly falls back to the clipboard; case counts, so "Codex"
    // does too.
    EXPECT_EQ(targetForAgent("aider"), AgentTarget::Clipboard);
    EXPECT_EQ(targetForAgent("Codex"), AgentTarget::Clipboard);
    std::vector<std::string> labels;
    for (AgentTarget target : kCopyTargets) labels.emplace_back(targetLabel(target));
    EXPECT_EQ(labels, (std::vector<std::string>{"Codex", "Claude Code", "opencode", "Cursor",
                                                "VS Code", "Clipboard"}));
}

}  // namespace
}  // namespace qv
