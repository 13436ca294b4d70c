/*
 * Puts the engine into chosen states through its test peer and checks what the slot for the answer
 * in progress shows for each. One test follows the slot from hidden to typing indicator, to
 * streaming bubble and back to hidden; the other checks which messages may take the streamed
 * bubble over. Both call the slot's update after changing the engine and before looking at the
 * slot.
 */
#include "Views/Chat/LiveAnswerSlot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Views/Chat/ChatStage.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/TypingIndicator.h"

namespace qv {
namespace {

using test::ChatStage;

// Members are built in this order: the slot needs the controller, and the controller comes from
// the stage.
struct LiveSlotFixture : ::testing::Test {
    ChatStage stage;
    std::shared_ptr<ChatController> controller = stage.chatController();
    LiveAnswerSlot slot{controller};
    AgentEngine& engine = *stage.rig.engine;

    // The state is set before the stream begins and update comes last, so a caller can inspect the
    // slot at once.
    void stream(const std::string& text) {
        AgentEngineTestPeer::setState(engine, AgentState::Thinking);
        AgentEngineTestPeer::beginStream(engine);
        engine.appendStreamText(text);
        slot.update();
    }
};

TEST_F(LiveSlotFixture, TypingUntilTheAnswerStreamsThenNothingAtRest) {
    slot.update();
    EXPECT_FALSE(slot.get_visible());
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    slot.update();
    EXPECT_TRUE(slot.get_visible());
    EXPECT_NE(slot.typingIndicator(), nullptr);
    EXPECT_EQ(slot.streamingBubble(), nullptr);

    stream("Half");
    MessageBubble* bubble = slot.streamingBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(slot.typingIndicator(), nullptr);
    // Past the engine's pause between publications of the stream.
    stage.rig.clock += 40'000;
    // The text passed is the whole answer so far, not an addition: "Half" followed by "Half an
    // answer" reads "Half an answer".
    engine.appendStreamText("Half an answer");
    slot.update();
    EXPECT_EQ(slot.streamingBubble(), bubble);
    EXPECT_EQ(bubble->message().text, "Half an answer");

    AgentEngineTestPeer::setState(engine, AgentState::Done);
    slot.update();
    EXPECT_EQ(slot.streamingBubble(), nullptr);
    EXPECT_EQ(slot.typingIndicator(), nullptr);
    EXPECT_FALSE(slot.get_visible());
}

TEST_F(LiveSlotFixture, OnlyAFinishedAnswerTakesTheStreamedBubble) {
    ChatMessage answer;
    answer.role = ChatRole::Assistant;
    answer.text = "The answer.";
    // Nothing streamed: nothing to hand over.
    EXPECT_EQ(slot.handOver(answer), std::nullopt);

    stream("The ans");
    ChatMessage question;
    question.text = "A question";
    ChatMessage empty;
    empty.role = ChatRole::Assistant;
    // The question has text but is no assistant message; the other has the role but no text. A
    // refusal must leave the streamed bubble in place.
    for (const ChatMessage& refused : {question, empty}) {
        EXPECT_EQ(slot.handOver(refused), std::nullopt);
        EXPECT_NE(slot.streamingBubble(), nullptr);
    }

    MessageBubble* bubble = slot.streamingBubble();
    std::optional<LiveAnswerSlot::Handover> handover = slot.handOver(answer);
    ASSERT_TRUE(handover.has_value());
    EXPECT_EQ(handover->bubble, bubble);
    EXPECT_EQ(slot.streamingBubble(), nullptr);
    EXPECT_EQ(slot.get_first_child(), nullptr);
    EXPECT_EQ(handover->holder->get_parent(), nullptr);
    // The bubble streamed "The ans" but now stands for the finished message, so later lookups by
    // id find it.
    EXPECT_EQ(bubble->message().id, answer.id);
    EXPECT_FALSE(bubble->streaming());
    // The reference handed over is the caller's to let go of.
    handover->holder->unreference();
}

}  // namespace
}  // namespace qv
