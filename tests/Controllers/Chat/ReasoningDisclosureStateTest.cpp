/*
 * Drives the open or closed state of a reasoning block through text, clicks and stream changes,
 * and checks the texts and heights derived from it. run() replays a list of steps on one state
 * object, so a step's expected result depends on the steps before it. Word counting is tested
 * apart, as a static function.
 */
#include "Controllers/Chat/ReasoningDisclosureState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

enum class Step { Text, Click, EndStream, StartStream };

// userCollapsed turns true on a click that closes the block during a stream. A block closed after
// the stream has both flags false.
struct Expect {
    bool expanded;
    bool userCollapsed;
};

// Runs the steps on a block first shown with `streaming` and checks the state after each.
void run(bool streaming, const std::vector<std::pair<Step, Expect>>& steps, Expect initial) {
    ReasoningDisclosureState state(streaming);
    EXPECT_EQ(state.expanded(), initial.expanded);
    EXPECT_EQ(state.userCollapsed(), initial.userCollapsed);
    int index = 0;
    for (const auto& [step, expect] : steps) {
        // Names the failing step, since one run checks several.
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step) {
            case Step::Text:
                state.textChanged();
                break;
            case Step::Click:
                state.headerClicked();
                break;
            case Step::EndStream:
                state.setStreaming(false);
                break;
            case Step::StartStream:
                state.setStreaming(true);
                break;
        }
        EXPECT_EQ(state.expanded(), expect.expanded);
        EXPECT_EQ(state.userCollapsed(), expect.userCollapsed);
    }
}

TEST(ReasoningDisclosureState, StreamingOpensUnlessTheUserClosedIt) {
    SCOPED_TRACE("closed during the stream stays closed, forgotten at the end");
    run(true,
        {{Step::Text, {true, false}},
         {Step::Click, {false, true}},
         {Step::Text, {false, true}},
         {Step::EndStream, {false, false}}},
        {true, false});
}

TEST(ReasoningDisclosureState, ReopeningDuringTheStreamFollowsItAgain) {
    // The last click comes after the stream has ended, so it closes the block without setting
    // userCollapsed.
    run(true,
        {{Step::Click, {false, true}},
         {Step::Click, {true, false}},
         {Step::Text, {true, false}},
         {Step::EndStream, {true, false}},
         {Step::Click, {false, false}}},
        {true, false});
}

TEST(ReasoningDisclosureState, StoredMessageStartsClosedAndIgnoresText) {
    run(false, {{Step::Text, {false, false}}, {Step::Click, {true, false}}}, {false, false});
}

TEST(ReasoningDisclosureState, TextsFollowTheStream) {
    ReasoningDisclosureState state(true);
    EXPECT_EQ(state.title(), "Thinking\u2026");
    EXPECT_EQ(state.wordCountText("one"), "1 words");
    // A run of blanks, newlines or tabs separates words once: two, words, and, three.
    EXPECT_EQ(state.wordCountText("  two  words\n\tand three "), "4 words");
    EXPECT_EQ(state.accessibleLabel(), "Hide reasoning");
    EXPECT_EQ(state.accessibleValue(), "Streaming");
    EXPECT_EQ(state.bodyMaxHeight(), 220);
    state.setStreaming(false);
    EXPECT_EQ(state.title(), "Reasoning");
    // The count has a text only while streaming.
    EXPECT_EQ(state.wordCountText("one two"), "");
    EXPECT_EQ(state.accessibleValue(), "Complete");
    EXPECT_EQ(state.bodyMaxHeight(), 320);
    // The block stayed open when the stream ended, so this click closes it.
    state.headerClicked();
    EXPECT_EQ(state.accessibleLabel(), "Show reasoning");
}

TEST(ReasoningDisclosureState, WordCountSplitsAtAnyWhiteSpace) {
    struct Case {
        const char* text;
        int count;
    };
    // Blank text counts as 1, not 0. The no-break space, line separator and ideographic space also
    // split, giving 4 for a, b, c, d, while an accented letter does not.
    const Case cases[] = {
        {"", 1},
        {"   ", 1},
        {"word", 1},
        {"a b  c", 3},
        {"a\nb\r\nc", 3},
        {"a\u00A0b\u2028c\u3000d", 4},
        {"caf\u00E9 ok", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReasoningDisclosureState::wordCount(c.text), c.count);
    }
}

}  // namespace
}  // namespace qv
