#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Models/DebugBrief.h"

namespace qv {
namespace {

DebugBrief sampleBrief() {
    DebugBrief brief;
    brief.appVersion = "dev";
    brief.context = {"Acme",       "acme/site", "main",   "https://acme.test",
                     std::nullopt, "Astro",     "Netlify"};
    brief.consoleErrors = {"boom password=hunter2"};
    return brief;
}

const std::string kSaved =
    "A full debug brief is saved at `/run/user/1000/Quorvane/debug-brief.md` (also at "
    "`.quorvane/debug-brief.md` inside the repo) — read it for the complete "
    "console/network/audit detail.";

TEST(DebugBriefPrompt, InstructionsPerReceiver) {
    const DebugBrief brief = sampleBrief();
    const std::string summary = brief.compactSummary();
    ASSERT_EQ(summary,
              "Site Acme (acme/site@main), health 100/100.\nLive: https://acme.test\n"
              "Console errors: boom password=***");
    const std::string path = "/run/user/1000/Quorvane/debug-brief.md";
    const std::string inApp =
        "Use your browser tools (browser_look, browser_screenshot) to confirm the issues below on "
        "the live site, then locate the responsible file(s) in the repo and fix them with "
        "write_file. Keep edits minimal and explain each change.";
    const std::string codex =
        "You are working in the Quorvane debug handoff. Diagnose and fix the issues below in this "
        "repository with minimal, correct edits. ";
    const std::string claude =
        "Diagnose and fix the following live-site issues in this repo with minimal edits. ";
    const std::string cursor =
        "Fix the live-site issues below. The full debug brief (console errors, failed requests, "
        "audit, performance) is attached as `.quorvane/debug-brief.md` in this repo — read it "
        "first, then make minimal edits. ";
    const std::string vscode =
        "Debug brief for the open file/folder. See `.quorvane/debug-brief.md` for the captured "
        "console/network/audit data. ";
    const std::string clipboard = "Please fix these issues on my website. Full debug brief below.";

    struct Case {
        AgentTarget target;
        std::string withoutPath;
        std::string withPath;
    };
    const std::vector<Case> cases = {
        {AgentTarget::InApp, inApp, inApp},
        {AgentTarget::Codex, codex, codex + kSaved},
        {AgentTarget::Claude, claude, claude + kSaved},
        {AgentTarget::Cursor, cursor, cursor + kSaved},
        {AgentTarget::Opencode, cursor, cursor + kSaved},
        {AgentTarget::Vscode, vscode, vscode + kSaved},
        {AgentTarget::Clipboard, clipboard, clipboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.target)));
        EXPECT_EQ(brief.prompt(c.target, std::nullopt), c.withoutPath + "\n\n" + summary);
        EXPECT_EQ(brief.prompt(c.target, path), c.withPath + "\n\n" + summary);
    }
}

TEST(DebugBriefPrompt, ReceiverRawValues) {
    std::vector<std::string> raws;
    for (AgentTarget target : kAllAgentTargets) {
        raws.emplace_back(rawValue(target));
        EXPECT_EQ(agentTargetFromRaw(rawValue(target)), target);
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"inApp", "codex", "claude", "cursor", "opencode",
                                              "vscode", "clipboard"}));
    for (const char* other : {"Codex", "terminal", "", "inapp", "claude "}) {
        EXPECT_FALSE(agentTargetFromRaw(other)) << other;
    }
}

}  // namespace
}  // namespace qv
