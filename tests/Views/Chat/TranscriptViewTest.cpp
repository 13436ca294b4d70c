#include "Views/Chat/TranscriptView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controllers/Chat/TranscriptRules.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/TextPieces.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/LiveToolActivity.h"
#include "Views/Chat/MessageBubble.h"
#include "Views/Chat/StarterTasksView.h"
#include "Views/Chat/TypingIndicator.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

std::vector<ChatMessage> conversation(std::size_t count, std::size_t length = 400) {
    std::vector<ChatMessage> messages;
    for (std::size_t i = 0; i < count; ++i) {
        ChatMessage m;
        m.role = i % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
        m.text = "Message " + std::to_string(i) + " " + std::string(length, 'w');
        for (std::size_t at = 60; at < m.text.size(); at += 60) m.text[at] = ' ';
        messages.push_back(std::move(m));
    }
    return messages;
}

void append(AgentEngine& engine, std::string text) {
    std::vector<ChatMessage> messages = engine.transcript();
    ChatMessage m;
    m.role = ChatRole::Assistant;
    m.text = std::move(text);
    messages.push_back(std::move(m));
    engine.setTranscript(std::move(messages));
}

double bottomValue(Gtk::ScrolledWindow& scroller) {
    auto adjustment = scroller.get_vadjustment();
    return adjustment->get_upper() - adjustment->get_page_size();
}

// Where the newest row ends, measured from the top of the visible area; the row is at the
// bottom when this is the visible height less the content's bottom padding. A row still rising
// into place is up to 6 points lower.
constexpr double kRising = 7;
double newestRowBottom(TranscriptView& view) {
    const graphene_rect_t bounds = test::boundsIn(*view.rows().row(0), view.scroller());
    return bounds.origin.y + bounds.size.height;
}

// Whether a row has come to rest: a row rising into place is drawn a little smaller and lower
// than where it stays, so its bubble's edges are off by fractions of a point until then.
bool restsInPlace(MessageBubble& row) {
    auto* appear = dynamic_cast<QVAppear*>(row.get_parent());
    return !appear || (appear->shown() && appear->get_opacity() == 1 && appear->scale() == 1 &&
                       appear->offsetY() == 0);
}

struct TranscriptFixture : ::testing::Test {
    ChatStage stage;
    std::unique_ptr<TranscriptView> view;

    void open(std::vector<ChatMessage> messages, int width = 900, int height = 600) {
        stage.rig.engine->setTranscript(std::move(messages));
        view = std::make_unique<TranscriptView>(stage.chatController());
        view->setMetrics(ChatPaneMetrics::fromPaneWidth(width));
        stage.show(*view, width, height);
        ChatStage::settled(stage.window);
        settleTexts();
    }
    // Waits until every built bubble's text is laid out at the width it has, and shown so.
    void settleTexts() {
        auto settled = [&] {
            for (std::size_t i = 0; i < view->rows().built(); ++i) {
                LongText* text = view->rows().row(i)->text();
                if (text && !text->settled()) return false;
            }
            return true;
        };
        ASSERT_TRUE(spinUntil(settled));
        ASSERT_TRUE(test::waitForLayout(*view));
    }
    void TearDown() override {
        stage.window.unset_child();
        view.reset();
    }
    Glib::RefPtr<Gtk::Adjustment> adjustment() { return view->scroller().get_vadjustment(); }
};

TEST_F(TranscriptFixture, LongConversationBuildsOnlyTheNewestRowsAndOpensAtTheBottom) {
    stage.rig.engine->setTranscript(conversation(1000));
    // What fills the view is laid out first; older rows follow after the first frames.
    TranscriptView first(stage.chatController());
    EXPECT_EQ(first.rows().built(), static_cast<std::size_t>(transcript_rules::kFirstRows));
    open(conversation(1000));
    ASSERT_TRUE(spinUntil([&] {
        return view->rows().built() >= static_cast<std::size_t>(transcript_rules::kInitialRows);
    }));
    EXPECT_LE(view->rows().built(), 40u);
    EXPECT_EQ(view->rows().row(0)->message().text.substr(0, 11), "Message 999");
    EXPECT_NEAR(adjustment()->get_value(), bottomValue(view->scroller()), 1);
    EXPECT_NEAR(newestRowBottom(*view), view->scroller().get_height() - 33, kRising);
    EXPECT_TRUE(view->follower().nearBottom());
    EXPECT_EQ(view->idleScreen(), nullptr);
}

TEST_F(TranscriptFixture, ScrollingUpBuildsOlderRowsWithoutMovingTheView) {
    open(conversation(80));
    const std::size_t before = view->rows().built();
    // GTK restyles every widget after one added in front of it, so on a long transcript a
    // page added in front of the built rows costs a frame hundreds of milliseconds.
    std::vector<Gtk::Widget*> inFront;
    for (std::size_t i = 0; i < before; ++i) {
        inFront.push_back(view->rows().row(i)->get_parent()->get_prev_sibling());
    }
    // Look at the oldest built row, then near the top.
    MessageBubble* oldest = view->rows().row(before - 1);
    adjustment()->set_value(10);
    ASSERT_TRUE(spinUntil([&] { return view->rows().built() > before; }));
    const std::size_t after = view->rows().built();
    for (std::size_t i = 0; i < before; ++i) {
        EXPECT_EQ(view->rows().row(i)->get_parent()->get_prev_sibling(), inFront[i])
            << "a widget was added in front of built row " << i;
    }
    // Checked once the new rows are laid out and their text has settled above the row.
    settleTexts();
    double x = 0, y = 0;
    ASSERT_TRUE(oldest->translate_coordinates(view->scroller(), 0, 0, x, y));
    // The row that was 10 points below the top edge is still there.
    EXPECT_NEAR(y, 20 - 10, 2);
    EXPECT_FALSE(view->follower().hasUnseen());

    // Paging all the way up reaches the first message.
    for (int i = 0; i < 20 && view->rows().built() < 80; ++i) {
        adjustment()->set_value(0);
        ChatStage::settled(stage.window);
    }
    EXPECT_EQ(view->rows().built(), 80u);
    EXPECT_EQ(view->rows().row(79)->message().text.substr(0, 9), "Message 0");
    EXPECT_GT(after, before);
    // Oldest at the top, each row above the next newer one.
    settleTexts();
    for (std::size_t i = 0; i + 1 < 80; ++i) {
        const graphene_rect_t newer = test::boundsIn(*view->rows().row(i), view->scroller());
        const graphene_rect_t older = test::boundsIn(*view->rows().row(i + 1), view->scroller());
        EXPECT_LE(older.origin.y + older.size.height, newer.origin.y)
            << "rows " << i + 1 << ", " << i;
    }
}

// Every layout and scroll walks the rows built, so new messages at the bottom let go of the
// oldest rows: otherwise a turn costs more the longer the conversation has grown. Scrolling up
// builds them again.
TEST_F(TranscriptFixture, NewMessagesAtTheBottomKeepTheRowsBuiltBounded) {
    open(conversation(10));
    const std::size_t bound = transcript_rules::kInitialRows + transcript_rules::kPageRows;
    for (int i = 0; i < 150; ++i) {
        append(*stage.rig.engine, "Reply " + std::to_string(i));
        ASSERT_LE(view->rows().built(), bound) << "after reply " << i;
        if (i % 10 == 9) ChatStage::settled(stage.window);
    }
    EXPECT_EQ(view->rows().row(0)->message().text, "Reply 149");
    EXPECT_TRUE(view->follower().nearBottom());
    EXPECT_FALSE(view->follower().hasUnseen());

    for (int i = 0; i < 40 && view->rows().built() < 160; ++i) {
        adjustment()->set_value(0);
        ChatStage::settled(stage.window);
    }
    ASSERT_EQ(view->rows().built(), 160u);
    EXPECT_EQ(view->rows().row(159)->message().text.substr(0, 9), "Message 0");
    settleTexts();
    for (std::size_t i = 0; i + 1 < 160; ++i) {
        const graphene_rect_t newer = test::boundsIn(*view->rows().row(i), view->scroller());
        const graphene_rect_t older = test::boundsIn(*view->rows().row(i + 1), view->scroller());
        EXPECT_LE(older.origin.y + older.size.height, newer.origin.y)
            << "rows " << i + 1 << ", " << i;
    }
}

TEST_F(TranscriptFixture, FollowsTheBottomOrRaisesThePill) {
    open(conversation(40));
    append(*stage.rig.engine, "A new answer " + std::string(300, 'x'));
    settleTexts();
    EXPECT_NEAR(adjustment()->get_value(), bottomValue(view->scroller()), 1);
    // Shown where the value says: the newest row sits at the bottom, 12 + 1 + 20 above it.
    EXPECT_NEAR(newestRowBottom(*view), view->scroller().get_height() - 33, kRising);
    EXPECT_FALSE(view->jumpButton().get_visible());

    // Scrolled up: a change leaves the view where it is and shows the pill.
    adjustment()->set_value(bottomValue(view->scroller()) - 800);
    ChatStage::settled(stage.window);
    EXPECT_FALSE(view->follower().nearBottom());
    const double held = adjustment()->get_value();
    append(*stage.rig.engine, "Another answer");
    ChatStage::settled(stage.window);
    EXPECT_NEAR(adjustment()->get_value(), held, 1);
    EXPECT_TRUE(view->jumpButton().get_visible());
    EXPECT_EQ(view->jumpButton().get_tooltip_text(), "Show the newest agent activity");

    // Scrolling back down by hand hides it without a click.
    adjustment()->set_value(bottomValue(view->scroller()) - 50);
    ChatStage::settled(stage.window);
    EXPECT_FALSE(view->jumpButton().get_visible());

    // The pill itself brings the bottom into view.
    adjustment()->set_value(0);
    ChatStage::settled(stage.window);
    append(*stage.rig.engine, "Once more");
    ChatStage::settled(stage.window);
    ASSERT_TRUE(view->jumpButton().get_visible());
    test::click(view->jumpButton());
    EXPECT_FALSE(view->jumpButton().get_visible());
    ASSERT_TRUE(spinUntil(
        [&] { return std::abs(adjustment()->get_value() - bottomValue(view->scroller())) < 1; }));
    ChatStage::settled(stage.window);
    EXPECT_NEAR(newestRowBottom(*view), view->scroller().get_height() - 33, kRising);
    EXPECT_TRUE(view->follower().nearBottom());
}

TEST_F(TranscriptFixture, RepeatedEqualValuesDoNotRaiseThePill) {
    open(conversation(40));
    adjustment()->set_value(0);
    ChatStage::settled(stage.window);
    // The engine reports every assignment, also of equal values.
    AgentEngineTestPeer::setPendingChanges(*stage.rig.engine, {});
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {});
    stage.rig.engine->setTranscript(stage.rig.engine->transcript());
    ChatStage::settled(stage.window);
    EXPECT_FALSE(view->jumpButton().get_visible());
    ToolEvent event;
    event.name = "read_file";
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {event});
    ChatStage::settled(stage.window);
    EXPECT_TRUE(view->jumpButton().get_visible());
}

TEST_F(TranscriptFixture, TypingIndicatorGivesWayToTheStreamingBubble) {
    open({});
    AgentEngine& engine = *stage.rig.engine;
    EXPECT_NE(view->idleScreen(), nullptr);
    EXPECT_EQ(view->live().typingIndicator(), nullptr);
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    EXPECT_NE(view->live().typingIndicator(), nullptr);
    EXPECT_NE(view->idleScreen(), nullptr);
    EXPECT_EQ(view->live().streamingBubble(), nullptr);

    AgentEngineTestPeer::beginStream(engine);
    engine.appendStreamReasoning("Let me look");
    EXPECT_EQ(view->live().typingIndicator(), nullptr);
    MessageBubble* bubble = view->live().streamingBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->streaming());
    EXPECT_EQ(bubble->textBubble(), nullptr);
    stage.rig.clock += 40'000;
    const std::string long1(TextPieces::kPieceBytes - 10, 'a');
    engine.appendStreamText(long1 + "\nSecond");
    ASSERT_NE(bubble->text(), nullptr);
    ASSERT_EQ(bubble->text()->pieceCount(), 1u);
    stage.rig.clock += 40'000;
    engine.appendStreamText(long1 + "\nSecond piece grows");
    // The same bubble grows in place; only its last piece changes.
    EXPECT_EQ(view->live().streamingBubble(), bubble);
    ASSERT_EQ(bubble->text()->pieceCount(), 2u);
    EXPECT_EQ(bubble->text()->piece(0).shown, long1);
    EXPECT_EQ(bubble->text()->piece(1).shown, "Second piece grows");
    EXPECT_TRUE(bubble->showsCaret());

    AgentEngineTestPeer::setState(engine, AgentState::Done);
    EXPECT_EQ(view->live().streamingBubble(), nullptr);
    EXPECT_EQ(view->live().typingIndicator(), nullptr);
}

TEST_F(TranscriptFixture, FinishedAnswerKeepsTheBubbleThatStreamedIt) {
    open(conversation(2));
    AgentEngine& engine = *stage.rig.engine;
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    const std::string long1(TextPieces::kPieceBytes - 10, 'a');
    engine.appendStreamText(long1 + "\nSecond paragraph");
    MessageBubble* bubble = view->live().streamingBubble();
    ASSERT_NE(bubble, nullptr);
    ASSERT_EQ(bubble->text()->pieceCount(), 2u);
    WrapLabel* first = bubble->text()->piece(0).label.get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(spinUntil([&] { return bubble->text()->settled(); }));
    const int width = bubble->text()->get_width();
    const std::uint64_t measured = bubble->text()->measureCount();

    // The engine appends the answer, then clears the stream.
    ChatMessage answer;
    answer.role = ChatRole::Assistant;
    answer.text = long1 + "\nSecond paragraph, finished.";
    std::vector<ChatMessage> transcript = engine.transcript();
    transcript.push_back(answer);
    engine.setTranscript(transcript);
    AgentEngineTestPeer::setState(engine, AgentState::Done);
    ChatStage::settled(stage.window);

    EXPECT_EQ(view->live().streamingBubble(), nullptr);
    ASSERT_EQ(view->rows().row(0), bubble);
    EXPECT_FALSE(bubble->streaming());
    EXPECT_FALSE(bubble->showsCaret());
    EXPECT_EQ(bubble->message().id, answer.id);
    EXPECT_EQ(bubble->text()->piece(0).label.get(), first);
    EXPECT_EQ(bubble->text()->piece(1).shown, "Second paragraph, finished.");
    // It keeps its width without the caret, so only the piece that changed is laid out again.
    ASSERT_TRUE(spinUntil([&] { return bubble->text()->settled(); }));
    EXPECT_EQ(bubble->text()->get_width(), width);
    EXPECT_EQ(bubble->text()->measureCount() - measured, 1u);
    EXPECT_EQ(view->rows().built(), 3u);

    // A user's message is never taken for the stream.
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    engine.appendStreamText("Half an answer");
    ChatMessage question;
    question.text = "Another question";
    transcript.push_back(question);
    engine.setTranscript(transcript);
    EXPECT_NE(view->rows().row(0), view->live().streamingBubble());
    EXPECT_EQ(view->rows().row(0)->message().text, "Another question");
}

TEST_F(TranscriptFixture, LiveToolsRowYieldsToTheRail) {
    open(conversation(2));
    ToolEvent event;
    event.name = "read_file";
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {event});
    ASSERT_NE(view->liveTools(), nullptr);
    // The card keeps to the answers' column: beside the avatars and no wider than an answer.
    ASSERT_TRUE(test::waitFor([&] { return restsInPlace(*view->rows().row(0)); },
                              "the answer to rise into place"));
    ChatStage::settled(stage.window);
    const graphene_rect_t card = test::boundsIn(*view->liveTools(), view->scroller());
    const graphene_rect_t answer =
        test::boundsIn(*view->rows().row(0)->textBubble(), view->scroller());
    EXPECT_LE(card.size.width, ChatMetrics::kAssistantTextMaxWidth);
    EXPECT_EQ(card.origin.x, answer.origin.x);
    view->setRailVisible(true);
    EXPECT_EQ(view->liveTools(), nullptr);
    view->setRailVisible(false);
    EXPECT_NE(view->liveTools(), nullptr);
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {});
    EXPECT_EQ(view->liveTools(), nullptr);
}

TEST_F(TranscriptFixture, NewConversationReplacesTheRows) {
    open(conversation(5));
    EXPECT_EQ(view->rows().built(), 5u);
    stage.rig.engine->setTranscript(conversation(3, 20));
    EXPECT_EQ(view->rows().built(), 3u);
    stage.rig.engine->newChat();
    EXPECT_EQ(view->rows().built(), 0u);
    EXPECT_NE(view->idleScreen(), nullptr);
}

}  // namespace
}  // namespace qv
