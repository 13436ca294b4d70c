/*
 * Checks how the rows on screen are matched to the engine's transcript: when they can be extended,
 * when they are built anew, and when a finished answer takes over the streaming bubble. A test
 * sets the transcript, creates the rows, which builds the newest ones at once, then changes the
 * transcript and calls reconcile(). Rows are counted from the newest, so row 0 is the last
 * message, while the transcript itself runs from oldest to newest.
 */
#include "Views/Chat/TranscriptRows.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <vector>

#include "Controllers/Chat/TranscriptRules.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/LiveAnswerSlot.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/TranscriptFollower.h"

namespace qv {
namespace {

using test::ChatStage;

// Each message has an id of its own, so two calls give different conversations even where the
// texts are equal. Copies keep their ids.
std::vector<ChatMessage> messages(std::size_t count) {
    std::vector<ChatMessage> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i].text = "Message " + std::to_string(i);
    return out;
}

std::vector<Uuid> idsOf(const std::vector<ChatMessage>& transcript) {
    std::vector<Uuid> ids;
    for (const ChatMessage& m : transcript) ids.push_back(m.id);
    return ids;
}

TEST(TranscriptRows, AppendedMessagesAreTheSameConversationAndAnythingElseAnother) {
    const std::vector<ChatMessage> shown = messages(6);
    const std::vector<Uuid> ids = idsOf(shown);
    std::vector<ChatMessage> longer = shown;
    // A message from a fresh call has the text "Message 0" but a new id, so here and in the cases
    // below only the id can tell it from the others.
    longer.push_back(messages(1)[0]);
    std::vector<ChatMessage> oldRowChanged = shown;
    oldRowChanged[2] = messages(1)[0];
    std::vector<ChatMessage> builtRowChanged = shown;
    builtRowChanged[4] = messages(1)[0];
    std::vector<ChatMessage> firstChanged = shown;
    firstChanged[0] = messages(1)[0];
    struct Case {
        const char* name;
        std::vector<Uuid> shown;
        const std::vector<ChatMessage>* transcript;
        bool appends;
    };
    const std::vector<ChatMessage> none;
    const Case cases[] = {
        {"the same messages", ids, &shown, true},
        {"a message appended", ids, &longer, true},
        {"nothing shown yet", {}, &longer, true},
        {"fewer messages", ids, &none, false},
        {"another first message", ids, &firstChanged, false},
        {"a built row's message replaced", ids, &builtRowChanged, false},
        // Only the built rows and the first message are compared.
        {"a message without a row replaced", ids, &oldRowChanged, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 3 rows built out of 6 messages, the rows stand for messages 3 to 5. Replacing
        // message 4 is therefore noticed, and replacing message 2 is not.
        EXPECT_EQ(TranscriptRows::appends(c.shown, 3, *c.transcript), c.appends);
    }
}

// The members are built in this order because the later ones take the earlier ones: the follower
// needs the scroller and column, the live slot the controller. Each test creates its rows itself,
// after the transcript is set.
struct RowsFixture : ::testing::Test {
    ChatStage stage;
    std::shared_ptr<ChatController> controller = stage.chatController();
    Gtk::ScrolledWindow scroller;
    Gtk::Box column;
    TranscriptFollower follower{scroller, column, [] { return true; }};
    LiveAnswerSlot live{controller};
};

TEST_F(RowsFixture, AConversationGrowsByItsNewMessagesAndAnotherIsBuiltAnew) {
    const std::size_t first = static_cast<std::size_t>(transcript_rules::kFirstRows);
    stage.rig.engine->setTranscript(messages(first + 5));
    TranscriptRows rows(controller, follower, live, scroller);
    EXPECT_EQ(rows.messageCount(), first + 5);
    ASSERT_EQ(rows.built(), first);
    EXPECT_EQ(rows.row(0)->message().text, "Message " + std::to_string(first + 4));
    // The five oldest messages are counted but have no row, and asking for one gives null.
    EXPECT_EQ(rows.row(first), nullptr);

    MessageBubble* newest = rows.row(0);
    std::vector<ChatMessage> transcript = stage.rig.engine->transcript();
    transcript.push_back(messages(1)[0]);
    stage.rig.engine->setTranscript(transcript);
    rows.reconcile();
    EXPECT_EQ(rows.built(), first + 1);
    // The former newest row moves up by one and keeps its widget; a rebuild would have made
    // another.
    EXPECT_EQ(rows.row(1), newest);

    // The two messages carry new ids, so this is another conversation and no row is kept.
    stage.rig.engine->setTranscript(messages(2));
    rows.reconcile();
    EXPECT_EQ(rows.messageCount(), 2u);
    EXPECT_EQ(rows.built(), 2u);
    EXPECT_NE(rows.row(1), newest);
}

TEST_F(RowsFixture, AFinishedAnswerTakesOverTheBubbleThatStreamedIt) {
    stage.rig.engine->setTranscript(messages(1));
    TranscriptRows rows(controller, follower, live, scroller);
    AgentEngineTestPeer::setState(*stage.rig.engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(*stage.rig.engine);
    stage.rig.engine->appendStreamText("The answer");
    // The slot is updated by hand here; this is what makes the bubble for the streamed text.
    live.update();
    MessageBubble* streamed = live.streamingBubble();
    ASSERT_NE(streamed, nullptr);

    ChatMessage answer;
    answer.role = ChatRole::Assistant;
    // The final text differs from the streamed one, so the takeover cannot depend on equal texts.
    answer.text = "The answer, finished.";
    std::vector<ChatMessage> transcript = stage.rig.engine->transcript();
    transcript.push_back(answer);
    stage.rig.engine->setTranscript(transcript);
    // The stream is still open at this point, so the live slot has a bubble to hand over.
    rows.reconcile();
    EXPECT_EQ(rows.row(0), streamed);
    EXPECT_EQ(live.streamingBubble(), nullptr);
    // The bubble has left the live slot for the box of newer rows, where one widget stands between
    // the bubble and the box.
    EXPECT_EQ(&rows.newerBox(), streamed->get_parent()->get_parent());
}

}  // namespace
}  // namespace qv
