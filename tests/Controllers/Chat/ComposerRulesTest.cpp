/*
 * Checks the rules that decide whether a draft can be sent, what text goes out with it, and which
 * earlier message counts as the user's last. The rules are called as free functions on plain
 * values, so no engine or preferences are set up.
 */
#include "Controllers/Chat/ComposerRules.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ComposerRules, CanSendNeedsContentAndAnIdleEngine) {
    struct Case {
        const char* draft;
        std::size_t files;
        AgentState state;
        bool expected;
    };
    // Both conditions must hold: some content and an engine that is not working. Awaiting
    // approval, done and failed still allow sending. A draft of only whitespace is empty,
    // including the no-break space and line separator, but one attached file makes up for it.
    const Case cases[] = {
        {"Fix the header", 0, AgentState::Idle, true},
        {"Fix the header", 0, AgentState::AwaitingApproval, true},
        {"Fix the header", 0, AgentState::Done, true},
        {"Fix the header", 0, AgentState::Failed, true},
        {"Fix the header", 0, AgentState::Thinking, false},
        {"Fix the header", 0, AgentState::Streaming, false},
        {"Fix the header", 0, AgentState::RunningTool, false},
        {"Fix the header", 1, AgentState::Committing, false},
        {"  \n\t \r\n", 0, AgentState::Idle, false},
        {"\u00A0\u2028", 0, AgentState::Idle, false},
        {"", 0, AgentState::Idle, false},
        {"", 1, AgentState::Idle, true},
        {" \n", 2, AgentState::Done, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.draft) + " / " + std::string(rawValue(c.state)));
        EXPECT_EQ(composer_rules::canSend(c.draft, c.files, c.state), c.expected);
    }
}

TEST(ComposerRules, TextToSendKeepsTheDraftOrAsksToReviewTheFiles) {
    // A draft with visible text is passed on untrimmed; only a blank one is replaced, with wording
    // that depends on whether there is one file or more.
    EXPECT_EQ(composer_rules::textToSend("  Fix it \n", 0), "  Fix it \n");
    EXPECT_EQ(composer_rules::textToSend("", 1), "Review the attached file.");
    EXPECT_EQ(composer_rules::textToSend(" \n", 2), "Review the attached files.");
    EXPECT_EQ(composer_rules::textToSend("", 5), "Review the attached files.");
}

TEST(ComposerRules, LastUserTextIsTheNewestUserMessage) {
    auto message = [](ChatRole role, std::string text) {
        ChatMessage m;
        m.role = role;
        m.text = std::move(text);
        return m;
    };
    EXPECT_EQ(composer_rules::lastUserText({}), std::nullopt);
    EXPECT_EQ(composer_rules::lastUserText({message(ChatRole::Assistant, "hi")}), std::nullopt);
    // The search has to pass over the later tool message and stop at "second", not at "first".
    EXPECT_EQ(composer_rules::lastUserText(
                  {message(ChatRole::User, "first"), message(ChatRole::Assistant, "ok"),
                   message(ChatRole::User, "second"), message(ChatRole::Tool, "done")}),
              "second");
}

}  // namespace
}  // namespace qv
