#include "Views/Chat/AgentScreenView.h"

#include <gtest/gtest.h>

#include "App/ScreenFactories.h"
#include "Controllers/Shared/WindowHooks.h"
#include "Engine/EngineTestKit.h"
#include "Platform/Core/Preferences.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/ChatView.h"
#include "Views/Chat/PaneSplitter.h"
#include "Views/Chat/StarterTasksView.h"
#include "Views/Chat/TranscriptView.h"

namespace qv {
namespace {

using test::ChatStage;

struct AgentScreenFixture : ::testing::Test {
    ChatStage stage;
    AgentScreenView* view = nullptr;

    void open(int width, int height = 700) {
        view = static_cast<AgentScreenView*>(makeAgentScreen(stage.context));
        stage.show(*view, width, height);
    }
    double allocatedX(Gtk::Widget& widget) {
        double x = 0, y = 0;
        widget.translate_coordinates(*view, 0, 0, x, y);
        return x;
    }
};

TEST_F(AgentScreenFixture, WidthChoosesTheLayout) {
    struct Case {
        int width;
        SplitMode mode;
        int chat;
    };
    const Case cases[] = {
        {935, SplitMode::PreviewOnly, 0},
        {936, SplitMode::Split, 360},
        {1000, SplitMode::Split, 380},
        {1300, SplitMode::Split, 494},
    };
    open(935);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        stage.resize(*view, c.width, 700);
        EXPECT_EQ(view->layout().mode, c.mode);
        ASSERT_NE(view->preview(), nullptr);
        if (c.mode == SplitMode::Split) {
            // A chat that has just come back is allocated a turn or more later on a busy machine.
            test::spinUntil([&] { return view->chat().get_width() == c.chat; },
                            std::chrono::seconds(10));
            EXPECT_TRUE(view->chat().get_child_visible());
            EXPECT_TRUE(view->splitter().get_child_visible());
            EXPECT_EQ(view->chat().get_width(), c.chat);
            EXPECT_EQ(allocatedX(view->splitter()), c.chat);
            EXPECT_EQ(allocatedX(*view->preview()), c.chat + 8);
            EXPECT_EQ(view->preview()->get_width(), c.width - c.chat - 8);
            // The chat learns its width from its allocation.
            EXPECT_EQ(view->chat().metrics().width, c.chat);
        } else {
            EXPECT_FALSE(view->chat().get_child_visible());
            EXPECT_FALSE(view->splitter().get_child_visible());
            EXPECT_EQ(view->preview()->get_width(), c.width);
        }
    }
    // Resizing the window never rewrites the stored width.
    EXPECT_FALSE(stage.rig.preferences->number(AgentScreenView::kAgentWidthKey).has_value());
}

// The window's stop command acts on the chat's run only while the chat is on screen with a busy
// run: a chat the preview covers offers nothing, as a hidden chat took no key before.
TEST_F(AgentScreenFixture, OnlyABusyChatOnScreenOffersTheWindowItsStop) {
    std::function<void()> offered;
    WindowHooks hooks;
    hooks.offerStop = [&offered](std::function<void()> stop) { offered = std::move(stop); };
    view = static_cast<AgentScreenView*>(makeAgentScreen(stage.context, hooks));
    stage.show(*view, 1300, 700);
    AgentEngine& engine = *stage.rig.engine;
    struct Case {
        int width;
        bool busy;
        bool offers;
    };
    const Case cases[] = {
        {1300, false, false}, {1300, true, true}, {935, true, false},
        {935, false, false},  {935, true, false}, {1300, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.busy ? " busy" : " idle"));
        stage.resize(*view, c.width, 700);
        ASSERT_TRUE(test::spinUntil([&] { return view->chat().get_mapped() == (c.width > 935); }));
        AgentEngineTestPeer::setState(engine, c.busy ? AgentState::Thinking : AgentState::Idle);
        EXPECT_EQ(static_cast<bool>(offered), c.offers);
    }
    // Running the offer stops the run, which withdraws it; a pane that goes withdraws it too.
    ASSERT_TRUE(offered);
    offered();
    EXPECT_FALSE(isBusy(engine.state()));
    EXPECT_FALSE(offered);
    AgentEngineTestPeer::setState(engine, AgentState::Streaming);
    ASSERT_TRUE(offered);
    stage.window.unset_child();
    EXPECT_FALSE(offered);
}

TEST_F(AgentScreenFixture, SplitterKeysAndDragsStoreAClampedWidth) {
    open(1400);
    PaneSplitter& splitter = view->splitter();
    EXPECT_EQ(splitter.chatWidth(), 532);
    // The whole divider takes the pointer, also beside a scroll bar of the chat.
    EXPECT_EQ(view->pick(532, 300), &splitter);
    EXPECT_EQ(view->pick(539, 300), &splitter);
    // Two steps before any layout both count.
    splitter.adjust(+1);
    splitter.adjust(+1);
    splitter.adjust(-1);
    EXPECT_EQ(stage.rig.preferences->number(AgentScreenView::kAgentWidthKey), 556);
    EXPECT_EQ(splitter.chatWidth(), 556);
    ChatStage::settled(stage.window);
    EXPECT_EQ(view->chat().get_width(), 556);

    // A drag follows the pointer and is written once, when it ends.
    splitter.beginDrag();
    EXPECT_TRUE(splitter.has_focus());
    splitter.dragBy(-300);
    ChatStage::settled(stage.window);
    EXPECT_EQ(view->chat().get_width(), 360);
    EXPECT_EQ(stage.rig.preferences->number(AgentScreenView::kAgentWidthKey), 556);
    splitter.dragBy(5000);
    ChatStage::settled(stage.window);
    EXPECT_EQ(view->chat().get_width(), 1400 - 528);
    splitter.endDrag();
    EXPECT_EQ(stage.rig.preferences->number(AgentScreenView::kAgentWidthKey), 872);
    splitter.adjust(+1);
    EXPECT_EQ(stage.rig.preferences->number(AgentScreenView::kAgentWidthKey), 872);
    ChatStage::settled(stage.window);
    EXPECT_EQ(splitter.chatWidth(), 872);

    GtkAccessible* accessible = GTK_ACCESSIBLE(splitter.gobj());
    EXPECT_EQ(gtk_accessible_get_accessible_role(accessible), GTK_ACCESSIBLE_ROLE_SEPARATOR);
    EXPECT_TRUE(splitter.get_focusable());
}

TEST_F(AgentScreenFixture, PreviewSwitchAndAgentRequest) {
    stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, false);
    open(1000);
    EXPECT_EQ(view->layout().mode, SplitMode::ChatOnly);
    EXPECT_EQ(view->preview(), nullptr);
    EXPECT_EQ(view->chat().get_width(), 1000);

    stage.notifications.requestAgentPreview.emit();
    ChatStage::settled(stage.window);
    EXPECT_EQ(stage.rig.preferences->boolean(AgentScreenView::kPreviewVisibleKey), true);
    EXPECT_EQ(view->layout().mode, SplitMode::Split);
    ASSERT_NE(view->preview(), nullptr);

    // Off screen, the request changes nothing here.
    stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, false);
    stage.window.unset_child();
    ChatStage::settled(stage.window);
    stage.notifications.requestAgentPreview.emit();
    EXPECT_EQ(stage.rig.preferences->boolean(AgentScreenView::kPreviewVisibleKey), false);
}

// Where the empty chat's intro heading sits inside the transcript's viewport, or nothing while the
// chat has no intro on screen.
std::optional<double> introTop(AgentScreenView& view) {
    TranscriptView& transcript = view.chat().transcript();
    StarterTasksView* idle = transcript.idleScreen();
    if (!idle || !idle->introTitle().get_mapped()) return std::nullopt;
    double x = 0, y = 0;
    if (!idle->introTitle().translate_coordinates(transcript.scroller(), 0, 0, x, y)) {
        return std::nullopt;
    }
    return y;
}

TEST_F(AgentScreenFixture, EmptyChatShowsItsIntroFromTheTop) {
    // The intro is read from its top however the pane's width changes: the preview switched off
    // and on, the window resized, the screen left and entered again.
    auto expectIntroOnScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        ChatStage::settled(stage.window);
        const std::optional<double> top = introTop(*view);
        ASSERT_TRUE(top.has_value());
        EXPECT_GE(*top, 0);
        EXPECT_LT(*top, view->chat().transcript().scroller().get_height() / 2.0);
        EXPECT_EQ(view->chat().transcript().scroller().get_vadjustment()->get_value(), 0);
    };
    for (const auto& [width, height] : {std::pair{1180, 780}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(width);
        stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, true);
        open(width, height);
        expectIntroOnScreen("opened");
        stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, false);
        expectIntroOnScreen("preview hidden");
        stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, true);
        expectIntroOnScreen("preview shown again");
        if (width <= ChatStage::kWidestWindow) {
            stage.resize(*view, 1000, height);
            expectIntroOnScreen("narrower window");
            stage.resize(*view, width, height);
            expectIntroOnScreen("window widened again");
        }
        // Another screen and back builds the agent screen anew.
        stage.wide.unset_child();
        stage.window.unset_child();
        ChatStage::settled(stage.window);
        open(width, height);
        expectIntroOnScreen("screen entered again");
        stage.wide.unset_child();
        stage.window.unset_child();
    }
}

}  // namespace
}  // namespace qv
