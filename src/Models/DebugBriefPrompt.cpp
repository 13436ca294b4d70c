/*
 * Builds the text handed to a coding agent and names the agent targets. prompt() picks an opening
 * instruction for the target, adds the sentence about the saved brief for the targets that take
 * one, and ends with compactSummary() after a blank line. rawValue() and agentTargetFromRaw() turn
 * targets into texts and back.
 */
#include "Models/DebugBrief.h"

namespace qv {
namespace {

constexpr std::string_view kRepoBriefPath = ".quorvane/debug-brief.md";

// Gives an empty text when there is no path, so callers can append it without a check; their
// instruction then just ends in a space.
std::string savedBriefSentence(const std::optional<std::string>& briefPath) {
    if (!briefPath) return {};
    return "A full debug brief is saved at `" + *briefPath + "` (also at `" +
           std::string(kRepoBriefPath) +
           "` inside the repo) — read it for the complete console/network/audit detail.";
}

}  // namespace

std::string_view rawValue(AgentTarget target) {
    switch (target) {
        case AgentTarget::InApp:
            return "inApp";
        case AgentTarget::Codex:
            return "codex";
        case AgentTarget::Claude:
            return "claude";
        case AgentTarget::Cursor:
            return "cursor";
        case AgentTarget::Opencode:
            return "opencode";
        case AgentTarget::Vscode:
            return "vscode";
        case AgentTarget::Clipboard:
            return "clipboard";
    }
    return "clipboard";
}

// The match is exact: "inApp" is recognised, "InApp" is not.
std::optional<AgentTarget> agentTargetFromRaw(std::string_view raw) {
    for (AgentTarget target : kAllAgentTargets) {
        if (rawValue(target) == raw) return target;
    }
    return std::nullopt;
}

// InApp and Clipboard ignore the saved path. Cursor, Opencode and Vscode name kRepoBriefPath even
// when no path is given, so their text relies on the caller having put the brief there.
std::string DebugBrief::prompt(AgentTarget target,
                               const std::optional<std::string>& briefPath) const {
    std::string instruction;
    switch (target) {
        case AgentTarget::InApp:
            instruction =
                "Use your browser tools (browser_look, browser_screenshot) to confirm the issues "
                "below on the live site, then locate the responsible file(s) in the repo and fix "
                "them with write_file. Keep edits minimal and explain each change.";
            break;
        case AgentTarget::Codex:
            instruction =
                "You are working in the Quorvane debug handoff. Diagnose and fix the issues below "
                "in this repository with minimal, correct edits. " +
                savedBriefSentence(briefPath);
            break;
        case AgentTarget::Claude:
            instruction =
                "Diagnose and fix the following live-site issues in this repo with minimal "
                "edits. " +
                savedBriefSentence(briefPath);
            break;
        case AgentTarget::Cursor:
        case AgentTarget::Opencode:
            // kRepoBriefPath is wrapped in std::string because + does not join a string literal
            // and a string_view.
            instruction =
                "Fix the live-site issues below. The full debug brief (console errors, failed "
                "requests, audit, performance) is attached as `" +
                std::string(kRepoBriefPath) +
                "` in this repo — read it first, then make minimal edits. " +
                savedBriefSentence(briefPath);
            break;
        case AgentTarget::Vscode:
            instruction =
                "Debug brief for the open file/folder. See `" + std::string(kRepoBriefPath) +
                "` for the captured console/network/audit data. " + savedBriefSentence(briefPath);
            break;
        case AgentTarget::Clipboard:
            instruction = "Please fix these issues on my website. Full debug brief below.";
            break;
    }
    return instruction + "\n\n" + compactSummary();
}

}  // namespace qv
