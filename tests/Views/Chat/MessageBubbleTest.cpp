/*
 * Builds message bubbles from hand-made messages and checks which pieces they contain, where those
 * pieces are laid out and how they change while an answer streams. Tests of structure ask the
 * bubble directly; tests of geometry first show it on a stage of known width and then compare
 * bounds in the bubble's own coordinates. The streaming tests pass a growing message to update and
 * hold on to the pieces, to prove that these are changed rather than rebuilt. A last test covers
 * the typing indicator's dots.
 */
#include "Views/Chat/MessageBubble.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "DesignSystem/Components/LongText.h"
#include "Support/ChatMessages.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/LiveToolActivity.h"
#include "Views/Chat/ReasoningDisclosure.h"
#include "Views/Chat/TypingIndicator.h"

namespace qv {
namespace {

using test::ChatStage;

using test::message;

// Only the size of the data matters here, since the file rows print it; the bytes are filler.
Attachment attachment(std::string name, std::string mime, std::size_t size) {
    Attachment a;
    a.filename = std::move(name);
    a.mimeType = std::move(mime);
    a.data = std::string(size, 'x');
    return a;
}

// Walks the tree depth first and puts a label before whatever lies beneath it, so the texts come
// out in the order of the widgets. The root's own text is not included, even if the root is a
// label.
std::vector<std::string> labelsUnder(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) out.push_back(label->get_text());
        for (const std::string& text : labelsUnder(*child)) out.push_back(text);
    }
    return out;
}

// Each row builds a finished message and states which pieces it must have. Text of spaces still
// counts as text, while reasoning made of white space alone counts as none.
TEST(MessageBubble, PiecesFollowTheMessage) {
    struct Case {
        const char* name;
        ChatMessage message;
        bool avatar;
        bool tools;
        bool reasoning;
        bool text;
    };
    // An assistant message with tool events and empty text gets the activity card but no text
    // bubble.
    ChatMessage toolsOnly = message(ChatRole::Assistant, "");
    ToolEvent event;
    event.name = "read_file";
    toolsOnly.toolEvents = {event};
    ChatMessage blankReasoning = message(ChatRole::Assistant, "Answer");
    blankReasoning.reasoning = " \n\t ";
    ChatMessage padded = message(ChatRole::Assistant, "Answer");
    padded.reasoning = "\n\n  I checked the header.\n";
    const Case cases[] = {
        {"assistant text", message(ChatRole::Assistant, "Hello"), true, false, false, true},
        {"system looks like assistant", message(ChatRole::System, "Note"), true, false, false,
         true},
        {"tool looks like assistant", message(ChatRole::Tool, "Result"), true, false, false, true},
        {"user", message(ChatRole::User, "Fix it"), false, false, false, true},
        {"spaces still get a bubble", message(ChatRole::Assistant, "   "), true, false, false,
         true},
        {"tool events and no text", toolsOnly, true, true, false, false},
        {"reasoning of white space", blankReasoning, true, false, false, true},
        {"reasoning trimmed", padded, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBubble bubble(c.message, false, ChatPaneMetrics{1000}, "openai");
        EXPECT_EQ(bubble.showsAvatar(), c.avatar);
        EXPECT_EQ(bubble.toolActivity() != nullptr, c.tools);
        EXPECT_EQ(bubble.reasoning() != nullptr, c.reasoning);
        EXPECT_EQ(bubble.textBubble() != nullptr, c.text);
        EXPECT_FALSE(bubble.showsCaret());
        // A bubble built from a finished message starts with its reasoning folded, unlike one
        // built while streaming.
        if (bubble.reasoning()) {
            EXPECT_EQ(bubble.reasoning()->title(), "Reasoning");
            EXPECT_FALSE(bubble.reasoning()->bodyShown());
        }
    }
}

TEST(MessageBubble, UserBubbleSitsAtTheTrailingEdgeWithItsFiles) {
    ChatStage stage;
    ChatMessage m = message(ChatRole::User, "Please review these two files.");
    m.attachments = {attachment("hero.png", "image/png", 2048),
                     attachment("notes.txt", "text/plain", 12)};
    MessageBubble bubble(m, false, ChatPaneMetrics{1000}, std::nullopt);
    stage.show(bubble, 1000, 300);
    ASSERT_NE(bubble.attachmentSummary(), nullptr);
    // 2048 bytes are shown as 2.0 kB, with a no-break space before the unit; 12 bytes stay a plain
    // count.
    const std::vector<std::string> labels = labelsUnder(*bubble.attachmentSummary());
    EXPECT_EQ(labels, (std::vector<std::string>{"hero.png \u00B7 2.0\u00A0kB",
                                                "notes.txt \u00B7 12 bytes"}));
    // Trailing edge, below the file rows.
    const graphene_rect_t text = test::boundsIn(*bubble.textBubble(), bubble);
    const graphene_rect_t files = test::boundsIn(*bubble.attachmentSummary(), bubble);
    EXPECT_NEAR(text.origin.x + text.size.width, 1000, 1);
    EXPECT_NEAR(files.origin.x + files.size.width, 1000, 1);
    // Vertical positions grow downwards, so the text must start beyond the bottom edge of the file
    // rows.
    EXPECT_GT(text.origin.y, files.origin.y + files.size.height);
    EXPECT_TRUE(bubble.textBubble()->has_css_class("qv-user"));
}

TEST(MessageBubble, WidthsAreCapped) {
    ChatStage stage;
    const std::string longText(3000, 'w');
    std::string words = longText;
    // Puts a space at positions 9, 19, 29 and so on, which leaves words of nine letters. Lines can
    // then break close to the cap, and the bubble's width shows where the cap lies.
    for (std::size_t at = 9; at < words.size(); at += 10) words[at] = ' ';
    struct Case {
        const char* name;
        ChatRole role;
        int pane;
        // The widest the text bubble may be in this pane. The user's limit still grows between the
        // two panes, from 685.44 to 820.
        double maxBubble;
    };
    const Case cases[] = {
        {"assistant in a wide pane wraps at 720", ChatRole::Assistant, 2000, 720},
        {"user at 1000", ChatRole::User, 1000, 685.44},
        {"user at 2000", ChatRole::User, 2000, 820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBubble bubble(message(c.role, words), false, ChatPaneMetrics{double(c.pane)},
                             "openai");
        stage.show(bubble, c.pane, 400);
        const double width = test::boundsIn(*bubble.textBubble(), bubble).size.width;
        // One point over allows for rounding; up to 30 under allows for a line that ends before a
        // word that no longer fits. For the user at 1000 the width must lie between 655.44 and
        // 686.44.
        EXPECT_LE(width, c.maxBubble + 1);
        EXPECT_GE(width, c.maxBubble - 30);
        // The bubble is a local of this pass, so the stage lets go of it before it is destroyed
        // and the next pass shows its own.
        stage.wide.unset_child();
        stage.window.unset_child();
    }
}

TEST(MessageBubble, TheActivityCardIsNoWiderThanTheAnswer) {
    ChatStage stage;
    ChatMessage answer = message(ChatRole::Assistant, "Done: the heading is shorter now.");
    ToolEvent read;
    read.name = "read_file";
    ToolEvent edit;
    edit.name = "edit_file";
    answer.toolEvents = {read, edit};
    // Both panes must give the same card width, so the limit comes from the text's maximum and not
    // from the pane.
    for (const int pane : {1180, 1600}) {
        SCOPED_TRACE(pane);
        MessageBubble bubble(answer, false, ChatPaneMetrics{double(pane)}, "openai");
        stage.show(bubble, pane, 400);
        ASSERT_NE(bubble.toolActivity(), nullptr);
        const graphene_rect_t tools = test::boundsIn(*bubble.toolActivity(), bubble);
        const graphene_rect_t text = test::boundsIn(*bubble.textBubble(), bubble);
        EXPECT_LE(tools.size.width, ChatMetrics::kAssistantTextMaxWidth);
        // The lower bound matters as much as the upper one: the card fills the column even though
        // the answer's text is short.
        EXPECT_GE(tools.size.width, ChatMetrics::kAssistantTextMaxWidth - 1);
        // Both start at the answer's column, beside the avatar.
        EXPECT_EQ(tools.origin.x, text.origin.x);
        stage.wide.unset_child();
        stage.window.unset_child();
    }
}

TEST(MessageBubble, TextBubbleHugsItsTextOnItsSideAndIsLaidOutOnce) {
    ChatStage stage;
    std::string longWords;
    while (longWords.size() < 5000) longWords += "several words of an answer ";
    struct Case {
        const char* name;
        ChatRole role;
        std::string text;
        bool trailing;
        bool narrow;  // narrower than the cap: the bubble hugs a short text
    };
    const Case cases[] = {
        {"short answer", ChatRole::Assistant, "Done.", false, true},
        {"short request", ChatRole::User, "Fix it", true, true},
        {"long answer", ChatRole::Assistant, longWords, false, false},
        {"long request", ChatRole::User, longWords, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBubble bubble(message(c.role, c.text), false, ChatPaneMetrics{1000}, "openai");
        stage.show(bubble, 1000, 400);
        const graphene_rect_t text = test::boundsIn(*bubble.textBubble(), bubble);
        if (c.trailing) {
            EXPECT_NEAR(text.origin.x + text.size.width, 1000, 1);
        } else {
            // The leading side is not at 0, because an assistant's text stands beside the avatar.
            EXPECT_LT(text.origin.x, 60);
        }
        // Short texts must stay under 200 points and long ones reach at least that. The width is
        // printed on failure, as the comparison alone shows just true or false.
        EXPECT_EQ(text.size.width < 200, c.narrow) << text.size.width;
        // Another layout of the row asks the text nothing new: an aligned container would ask
        // its height at a dozen widths each time.
        ASSERT_TRUE(test::spinUntil([&] { return bubble.text()->settled(); }));
        // Read only once the text has settled; a measurement still outstanding from the first
        // layout would otherwise be counted against the second.
        const std::uint64_t measured = bubble.text()->measureCount();
        bubble.queue_resize();
        ASSERT_TRUE(test::waitForFrame(bubble));
        // Waiting again gives a late measurement time to show up before the counts are compared.
        ASSERT_TRUE(test::spinUntil([&] { return bubble.text()->settled(); }));
        EXPECT_EQ(bubble.text()->measureCount(), measured);
        stage.window.unset_child();
    }
}

// Follows one bubble from reasoning alone, through reasoning with text, to the finished answer.
// The disclosure is fetched once and used to the end, so the later checks also rely on update
// keeping that widget.
TEST(MessageBubble, StreamingBubbleGrowsInPlace) {
    ChatMessage live = message(ChatRole::Assistant, "");
    live.reasoning = "Looking";
    MessageBubble bubble(live, true, ChatPaneMetrics{900}, "openai");
    ReasoningDisclosure* reasoning = bubble.reasoning();
    ASSERT_NE(reasoning, nullptr);
    EXPECT_TRUE(reasoning->bodyShown());
    EXPECT_EQ(reasoning->title(), "Thinking\u2026");
    EXPECT_EQ(reasoning->wordCount(), "1 words");

    live.reasoning = "Looking at the header";
    live.text = "The header";
    bubble.update(live, true);
    // The same pointer means that the disclosure was updated in place, which keeps what the user
    // did to it.
    EXPECT_EQ(bubble.reasoning(), reasoning);
    EXPECT_EQ(reasoning->wordCount(), "4 words");
    ASSERT_NE(bubble.text(), nullptr);
    EXPECT_TRUE(bubble.showsCaret());

    bubble.update(live, false);
    EXPECT_FALSE(bubble.showsCaret());
    EXPECT_EQ(reasoning->title(), "Reasoning");
    // The word count belongs to the stream: it goes from one to four words and is emptied when the
    // answer finishes.
    EXPECT_EQ(reasoning->wordCount(), "");
    // Finishing changes the title but does not fold a body that was open during the stream.
    EXPECT_TRUE(reasoning->bodyShown());
}

TEST(MessageBubble, ReasoningClosedDuringTheStreamStaysClosed) {
    ChatMessage live = message(ChatRole::Assistant, "");
    live.reasoning = "One";
    MessageBubble bubble(live, true, std::nullopt, "openai");
    // The click folds the reasoning that streaming had opened. Neither more reasoning nor the end
    // of the stream may open it again.
    test::click(bubble.reasoning()->header());
    EXPECT_FALSE(bubble.reasoning()->bodyShown());
    live.reasoning = "One two three";
    bubble.update(live, true);
    EXPECT_FALSE(bubble.reasoning()->bodyShown());
    bubble.update(live, false);
    EXPECT_FALSE(bubble.reasoning()->bodyShown());
    EXPECT_EQ(bubble.reasoning()->title(), "Reasoning");
}

TEST(TypingIndicator, DotsStartAtDifferentOpacities) {
    // With a second argument of 0, the opacity is 0.4 + 0.6 * sin(0.6 * index): 0.4 for the first
    // dot, about 0.74 for the second and about 0.96 for the third. The sine is inexact, hence the
    // tolerance on the last two.
    EXPECT_DOUBLE_EQ(TypingDots::dotOpacity(0, 0), 0.4);
    EXPECT_NEAR(TypingDots::dotOpacity(1, 0), 0.4 + 0.6 * std::sin(0.6), 1e-12);
    EXPECT_NEAR(TypingDots::dotOpacity(2, 0), 0.4 + 0.6 * std::sin(1.2), 1e-12);
    ChatStage stage;
    TypingIndicator indicator("openai");
    stage.show(indicator, 200, 60);
    EXPECT_TRUE(indicator.animating());
}

}  // namespace
}  // namespace qv
