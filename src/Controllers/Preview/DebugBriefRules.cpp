/*
 * Turns a captured debug brief into the titles, rows and colours a view can show, and words the
 * hand-off of that brief to a coding agent. The functions are free and independent: each works
 * from its arguments alone, keeps nothing between calls and needs no order. score(), scoreTint()
 * and allClear() also answer before a capture, while sections() and contextRows() need a brief
 * that exists. The text terminalCommand() builds is of the kind terminalAlertMessage() quotes to
 * the user.
 */
#include "Controllers/Preview/DebugBriefRules.h"

#include <glib.h>

#include "Controllers/Preview/AuditSummary.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv::debug_brief {
namespace {

std::vector<std::string> firstRows(std::vector<std::string> rows) {
    // The size check matters because resize() would pad a shorter list with empty rows. 13 rows
    // become 12; 12 or fewer stay as they are.
    if (rows.size() > kSectionRows) rows.resize(kSectionRows);
    return rows;
}

Section section(std::string title, std::string symbol, ThemeToken tint,
                std::vector<std::string> all, std::string emptyText) {
    Section out;
    out.title = std::move(title);
    out.symbol = std::move(symbol);
    out.tint = tint;
    // Must come before the next line, which moves the list away and cuts it. With 30 rows the
    // count is 30 while 12 are kept.
    out.count = all.size();
    out.rows = firstRows(std::move(all));
    out.emptyText = std::move(emptyText);
    return out;
}

}  // namespace

std::array<Section, 4> sections(const DebugBrief& brief) {
    std::vector<std::string> requests;
    for (const DebugBrief::Request& request : brief.failedRequests) {
        requests.push_back(request.method + " " + request.url + " \u2192 " +
                           std::to_string(request.status));
    }
    std::vector<std::string> findings;
    for (const DebugBrief::Finding& finding : brief.audit) {
        // The comparison is exact and case-sensitive, so a finding with any other severity text is
        // both listed and counted.
        if (finding.severity == "Info") continue;
        findings.push_back("[" + finding.severity + "] " + finding.title + " \u2014 " +
                           finding.detail);
    }
    return {
        section("Console errors", "xmark.octagon.fill", Theme::danger, brief.consoleErrors,
                "No console errors."),
        section("Failed requests", "antenna.radiowaves.left.and.right", Theme::warning,
                std::move(requests), "No failed requests."),
        section("Audit findings", "checkmark.shield.fill", Theme::accent, std::move(findings),
                "No critical or warning findings."),
        section("Prompt-injection flags", "exclamationmark.shield.fill", Theme::danger,
                brief.injection, "No injection patterns in the page."),
    };
}

std::vector<std::pair<std::string, std::string>> contextRows(
    const DebugBrief& brief, const std::optional<std::string>& repoPath) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Repo", brief.context.slug + " @ " + brief.context.branch);
    if (repoPath) rows.emplace_back("On disk", *repoPath);
    if (!brief.context.liveURL.empty()) rows.emplace_back("Live", brief.context.liveURL);
    if (brief.stagedChanges >= 1) {
        rows.emplace_back("Staged", std::to_string(brief.stagedChanges) + " uncommitted change(s)");
    }
    if (brief.lastAgentError) rows.emplace_back("Last error", *brief.lastAgentError);
    return rows;
}

int score(const std::optional<DebugBrief>& brief) { return brief ? brief->healthScore() : 0; }

ThemeToken scoreTint(const std::optional<DebugBrief>& brief) {
    // A missing brief is settled first, since the call below dereferences it. The qv:: there is
    // needed too: inside this namespace the plain name finds this function and hides the outer
    // one.
    if (!brief) return Theme::danger;
    return qv::scoreTint(brief->healthScore());
}

// False before a capture, so a brief not yet taken never reads as one without findings.
bool allClear(const std::optional<DebugBrief>& brief) { return brief && !brief->hasFindings(); }

std::string_view targetLabel(AgentTarget target) {
    switch (target) {
        case AgentTarget::InApp:
            return "Quorvane agent";
        case AgentTarget::Codex:
            return "Codex";
        case AgentTarget::Claude:
            return "Claude Code";
        case AgentTarget::Cursor:
            return "Cursor";
        case AgentTarget::Opencode:
            return "opencode";
        case AgentTarget::Vscode:
            return "VS Code";
        case AgentTarget::Clipboard:
            return "Clipboard";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, which lets
    // the compiler warn when a new target lacks a label.
    return "Clipboard";
}

AgentTarget targetForAgent(std::string_view agentID) {
    return agentTargetFromRaw(agentID).value_or(AgentTarget::Clipboard);
}

std::string terminalCommand(std::string_view cli, const std::optional<std::string>& repoPath) {
    // An empty path counts as none. Otherwise "/home/me/my app" with "codex" gives cd '/home/me/my
    // app' && codex, and the && keeps the agent from starting when the cd fails. Only the path is
    // quoted; cli goes in as given.
    if (!repoPath || repoPath->empty()) return std::string(cli);
    return "cd " + gobj::takeString(g_shell_quote(repoPath->c_str())) + " && " + std::string(cli);
}

std::string terminalAlertMessage(std::string_view command) {
    return "This opens a terminal window running `" + std::string(command) +
           "`. The debug brief is in the repo and a tailored prompt is on your clipboard \u2014 "
           "paste it to start. The agent will have edit access to the repo.";
}

}  // namespace qv::debug_brief
