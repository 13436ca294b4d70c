/*
 * Puts a real ChatView in a test window and checks what its error bar, composer, idle screen,
 * transcript and rail show as the engine, the settings and the pane width change. The fixture's
 * stage holds the engine and the window; open() builds a view over them and TearDown() takes it
 * out again, so a test can replace the view while the engine and preferences live on. Tests act
 * through the controller, clicks or the engine's test peer, and spin the main loop before reading
 * results that arrive later.
 */
#include "Views/Chat/ChatView.h"

#include <gtest/gtest.h>
#include <gtkmm/flowbox.h>

#include <fstream>
#include <functional>
#include <utility>

#include "DesignSystem/Components/ActivityBorder.h"
#include "DesignSystem/TextPieces.h"
#include "Engine/EngineTestKit.h"
#include "Support/TempDir.h"
#include "Views/Chat/AgentExecutionRail.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/ComposerView.h"
#include "Views/Chat/StarterTasksView.h"
#include "Views/Chat/TranscriptView.h"
#include "Views/ScreenStage.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

// The false leaves hidden characters out, so this is the text as the field shows it.
std::string bufferText(ComposerView& composer) {
    return composer.field().get_buffer()->get_text(false);
}

// Even positions are the user's and odd ones the assistant's: a count of 24 gives twelve of each
// and ends on an answer.
std::vector<ChatMessage> conversation(std::size_t count) {
    std::vector<ChatMessage> messages;
    for (std::size_t i = 0; i < count; ++i) {
        ChatMessage m;
        m.role = i % 2 == 0 ? ChatRole::User : ChatRole::Assistant;
        m.text = "Message " + std::to_string(i) + " about the header and the footer of the site.";
        messages.push_back(std::move(m));
    }
    return messages;
}

// Whether the widget lies wholly inside the visible part of the scrolled window.
bool whollyInView(Gtk::Widget& widget, Gtk::ScrolledWindow& scroller) {
    // The bounds are relative to the scrolled window, so y = 0 is the top edge of its visible
    // part. With a height of 600, a widget 40 tall at y = 580 ends at 620 and fails. A height of 0
    // fails too, since a widget not yet laid out would otherwise pass. Only the vertical direction
    // is checked.
    const graphene_rect_t bounds = test::boundsIn(widget, scroller);
    return widget.get_height() > 0 && bounds.origin.y >= 0 &&
           bounds.origin.y + bounds.size.height <= scroller.get_height();
}

// Matches the whole text exactly and returns the first such label, or null when there is none.
Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
    for (Gtk::Label* label : test::descendants<Gtk::Label>(root)) {
        if (label->get_text().raw() == text) return label;
    }
    return nullptr;
}

// The view is declared after the stage and so is destroyed before it, while the engine and window
// it uses still exist.
struct ChatViewFixture : ::testing::Test {
    ChatStage stage;
    std::unique_ptr<ChatView> view;

    void open(int width = 900, int height = 700) { open(stage.chatController(), width, height); }
    void open(std::shared_ptr<ChatController> controller, int width = 900, int height = 700) {
        // The assignment destroys a view that is still held, so a test that opens twice first
        // takes the old one out of the window.
        view = std::make_unique<ChatView>(std::move(controller));
        // Set before the view is shown, so its first layout already uses the metrics for this
        // width.
        view->setPaneWidth(width);
        stage.show(*view, width, height);
    }
    void TearDown() override {
        // The view sits in the scrolled window when it was shown wider than
        // ChatStage::kWidestWindow and directly in the window otherwise; clearing both covers
        // either case. Tests also call this themselves, and a call without a view does no harm.
        stage.wide.unset_child();
        stage.window.unset_child();
        view.reset();
    }
};

TEST_F(ChatViewFixture, ErrorBarShowsTheEngineErrorUntilDismissed) {
    open();
    EXPECT_FALSE(view->errorBar().get_visible());
    // Taking the sites away after the view is open makes the send below fail before any run
    // starts.
    stage.rig.settings->setWorkspaces({});
    view->controller()->setDraft("refused");
    view->controller()->sendIfPossible();
    EXPECT_TRUE(view->errorBar().get_visible());
    EXPECT_EQ(view->errorText(), "Add a website first: open Sites and choose Add Website.");
    // Outside a window there is no sites screen to offer, and sending again cannot help.
    EXPECT_FALSE(view->retryButton().get_visible());
    EXPECT_FALSE(view->openSitesButton().get_visible());
    // The refused text is back in the field.
    EXPECT_EQ(bufferText(view->composer()), "refused");
    test::click(view->dismissButton());
    EXPECT_FALSE(view->errorBar().get_visible());
}

// Sending again cannot add a site: the bar offers the sites screen instead of a retry.
TEST_F(ChatViewFixture, WithoutASiteTheBarOffersTheSitesScreenNotARetry) {
    std::vector<Destination> shown;
    WindowHooks hooks;
    // Having this hook is what lets the bar offer the sites screen; the test above opens without
    // it and sees no such button.
    hooks.navigateTo = [&shown](Destination to) { shown.push_back(to); };
    open(ChatController::create({.engine = stage.rig.engine,
                                 .settings = stage.rig.settings,
                                 .preferences = stage.rig.preferences,
                                 .hooks = hooks}));
    stage.rig.settings->setWorkspaces({});
    view->controller()->setDraft("refused");
    view->controller()->sendIfPossible();
    ASSERT_TRUE(view->errorBar().get_visible());
    EXPECT_FALSE(view->retryButton().get_visible());
    EXPECT_TRUE(view->openSitesButton().get_visible());
    EXPECT_EQ(view->openSitesButton().get_label(), "Open Sites");
    test::click(view->openSitesButton());
    // One click navigates exactly once and also dismisses the error.
    EXPECT_EQ(shown, std::vector<Destination>{Destination::Sites});
    EXPECT_FALSE(view->errorBar().get_visible());

    // A failure a second try can get past offers the retry.
    AgentEngineTestPeer::setLastError(*stage.rig.engine, "Provider error 503: busy");
    // The list of sites is still empty here, so it is the kind of error and not the settings that
    // decides which button shows.
    EXPECT_TRUE(view->retryButton().get_visible());
    EXPECT_FALSE(view->openSitesButton().get_visible());
}

// A provider's error of any length: the bar lays out only its start.
TEST_F(ChatViewFixture, ALongErrorShowsOnlyItsStart) {
    open();
    // Twenty bytes of prefix and a mebibyte of filler, far beyond what the bar may show.
    const std::string error = "Provider error 500: " + std::string(1024 * 1024, 'x');
    AgentEngineTestPeer::setLastError(*stage.rig.engine, error);
    EXPECT_TRUE(view->errorBar().get_visible());
    EXPECT_LE(view->errorText().bytes(), ChatView::kShownErrorBytes);
    // The cut may fall at most eight bytes short of the limit. The next check wants an exact
    // prefix of the error, so a mark such as an ellipsis added to the text would fail it.
    EXPECT_GE(view->errorText().bytes(), ChatView::kShownErrorBytes - 8);
    EXPECT_EQ(view->errorText().raw(), error.substr(0, view->errorText().bytes()));
}

TEST_F(ChatViewFixture, ReturnSendsOnlyWithoutModifiers) {
    open();
    ComposerView& composer = view->composer();
    view->controller()->setDraft("Line one");
    // False means the composer did not take the key press, which leaves it to the text field; the
    // transcript stays empty.
    EXPECT_FALSE(composer.handleReturn(Gdk::ModifierType::SHIFT_MASK));
    EXPECT_FALSE(composer.handleReturn(Gdk::ModifierType::CONTROL_MASK));
    EXPECT_TRUE(stage.rig.engine->transcript().empty());
    EXPECT_TRUE(composer.handleReturn(Gdk::ModifierType{}));
    // A second press that reaches the field finds it empty and sends nothing more.
    EXPECT_TRUE(composer.handleReturn(Gdk::ModifierType{}));
    // Sending starts a run that goes on in the main loop, so the transcript is read only once the
    // engine has stopped being busy.
    ASSERT_TRUE(spinUntil([&] { return !isBusy(stage.rig.engine->state()); }));
    ASSERT_GE(stage.rig.engine->transcript().size(), 1u);
    EXPECT_EQ(stage.rig.engine->transcript()[0].text, "Line one");
    // The run may add messages of its own, so only the user's are counted to prove that the second
    // press sent nothing.
    int users = 0;
    for (const ChatMessage& m : stage.rig.engine->transcript()) users += m.role == ChatRole::User;
    EXPECT_EQ(users, 1);
    EXPECT_EQ(bufferText(composer), "");
}

TEST_F(ChatViewFixture, ActionButtonFollowsTheEngineAndTheDraft) {
    open();
    ComposerView& composer = view->composer();
    Gtk::Button& action = composer.actionButton();
    struct Case {
        const char* draft;
        AgentState state;
        const char* look;
        bool sensitive;
        const char* tooltip;
    };
    // A draft of blanks counts as empty, as the second row shows. A busy state outranks the draft:
    // Committing with nothing typed still gives a stop button that can be pressed.
    const Case cases[] = {
        {"", AgentState::Idle, "qv-idle", false, "Send message"},
        {" \n ", AgentState::Done, "qv-idle", false, "Send message"},
        {"Fix it", AgentState::AwaitingApproval, "qv-send", true, "Send message"},
        {"Fix it", AgentState::Failed, "qv-send", true, "Send message"},
        {"Fix it", AgentState::Thinking, "qv-stop", true, "Stop agent (Ctrl+.)"},
        {"", AgentState::Committing, "qv-stop", true, "Stop agent (Ctrl+.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.draft) + " " + std::string(rawValue(c.state)));
        // One view serves the whole table, so each row after the first also checks the change from
        // the row before, such as a send button turning into a stop button between rows four and
        // five.
        view->controller()->setDraft(c.draft);
        AgentEngineTestPeer::setState(*stage.rig.engine, c.state);
        EXPECT_TRUE(action.has_css_class(c.look));
        EXPECT_EQ(action.get_sensitive(), c.sensitive);
        EXPECT_EQ(action.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(composer.activityBorder().active(), isBusy(c.state));
        // The paperclip rests while the agent works.
        EXPECT_EQ(composer.attachButton().get_sensitive(), !isBusy(c.state));
    }
}

TEST_F(ChatViewFixture, AttachmentsFillTheStripUpToFive) {
    open();
    test::TempDir dir;
    std::vector<std::string> paths;
    // Seven files against a limit of five: the first check must find five kept and an error for
    // the rest, not a refusal of the whole batch.
    for (int i = 1; i <= 7; ++i) {
        const std::string path = (dir / ("file" + std::to_string(i) + ".txt")).string();
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the import reads it.
        std::ofstream(path) << "text " << i;
        paths.push_back(path);
    }
    ComposerView& composer = view->composer();
    EXPECT_FALSE(composer.attachmentStrip().get_visible());
    view->controller()->importAttachments(paths);
    // The import finishes in the main loop; until then the strip and the error line are not final.
    ASSERT_TRUE(spinUntil([&] { return !view->controller()->tray().importing(); }));
    EXPECT_TRUE(composer.attachmentStrip().get_visible());
    EXPECT_EQ(composer.chipRemoveButtons().size(), 5u);
    EXPECT_TRUE(composer.attachmentErrorLine().get_visible());
    EXPECT_EQ(composer.attachmentErrorText(), "You can attach up to 5 files.");
    EXPECT_FALSE(composer.attachButton().get_sensitive());
    // Nothing was typed in this test, so files alone are enough to send.
    EXPECT_EQ(composer.actionButton().get_sensitive(), true);

    // Removing one of five frees a place, so the paperclip works again at four. The error line
    // stays, because removing a file does not clear it. The buttons are asked for again after the
    // click, since the list has changed.
    test::click(*composer.chipRemoveButtons()[0]);
    EXPECT_EQ(composer.chipRemoveButtons().size(), 4u);
    EXPECT_TRUE(composer.attachButton().get_sensitive());
    EXPECT_TRUE(composer.attachmentErrorLine().get_visible());
}

// GTK's own file dialog (no portal in the test session), or null while it is not among the windows.
Gtk::Window* filePicker() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        // The title is all that tells the picker from other windows, so it must equal the one the
        // composer gives its dialog. Hidden windows are matched as well, which the test below
        // depends on.
        if (window->get_title() == "Attach files") return window;
    }
    return nullptr;
}

TEST_F(ChatViewFixture, TheFilePickerLeavesNoHiddenWindowOnceAnswered) {
    // GTK 4.8 crashes when a screen reader asks for the window past the last shown one and the
    // last in its list is hidden, so an answered picker must not stay behind hidden.
    const std::pair<const char*, std::function<void(Gtk::Window&)>> answers[] = {
        {"Cancel",
         [](Gtk::Window& w) { gtk_dialog_response(GTK_DIALOG(w.gobj()), GTK_RESPONSE_CANCEL); }},
        {"closed", [](Gtk::Window& w) { w.close(); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // Each way of answering gets a view of its own, so nothing from the first picker carries
        // over to the second.
        open();
        test::click(view->composer().attachButton());
        ASSERT_TRUE(spinUntil([] { return filePicker() && filePicker()->get_visible(); }));
        answer(*filePicker());
        // The picker has to be gone from the list of windows; one that was merely hidden would
        // still be found and fail here.
        EXPECT_TRUE(spinUntil([] { return filePicker() == nullptr; }));
        // Called by hand so that the next open() starts with no view in the window; the framework
        // calls it once more after the test.
        TearDown();
    }
}

TEST_F(ChatViewFixture, PrefilledPromptReplacesTheDraftWhileOnScreen) {
    open();
    view->controller()->setDraft("old words");
    // The open view takes the prompt at once: it overwrites the draft and clears the engine's
    // copy, so the same prompt is not applied a second time.
    stage.rig.engine->setPrefilledPrompt(std::string("Look at my live site"));
    EXPECT_EQ(bufferText(view->composer()), "Look at my live site");
    EXPECT_FALSE(stage.rig.engine->prefilledPrompt().has_value());
}

TEST_F(ChatViewFixture, StarterCardFillsTheFieldAndSendsNothing) {
    open(900);
    StarterTasksView* idle = view->transcript().idleScreen();
    ASSERT_NE(idle, nullptr);
    // Checked with ASSERT because the test goes on to use the first card.
    ASSERT_EQ(idle->cards().size(), 13u);
    EXPECT_EQ(idle->columns(), 2);
    view->controller()->setDraft("will be replaced");
    test::click(*idle->cards()[0]);
    ChatStage::settled(stage.window);
    EXPECT_TRUE(bufferText(view->composer()).starts_with("Project context: "));
    // Focus shows once the window is active again, which other test windows can delay.
    EXPECT_TRUE(test::spinUntil([&] { return view->composer().fieldHasFocus(); },
                                std::chrono::seconds(10)));
    EXPECT_TRUE(view->composer().focusLook());
    // The card only fills the field: with no message in the transcript, the idle screen stays up.
    EXPECT_TRUE(stage.rig.engine->transcript().empty());
    EXPECT_NE(view->transcript().idleScreen(), nullptr);
}

TEST_F(ChatViewFixture, ComposerAndTranscriptStayInTheLeadingColumn) {
    // This is wider than ChatStage::kWidestWindow, so the stage shows the view in its scrolled
    // window and the view still gets the full 2000.
    open(2000, 700);
    EXPECT_EQ(view->metrics().width, 2000);
    EXPECT_DOUBLE_EQ(view->composerSidePadding(), 36);
    double x = 0, y = 0;
    ASSERT_TRUE(view->composer().translate_coordinates(*view, 0, 0, x, y));
    EXPECT_NEAR(x, 36, 1);
    // The column stops at 1680 of the 2000, and 36 of padding on either side leaves 1608 for the
    // composer. As it starts at 36, the spare width lies after the column and is not split around
    // it.
    EXPECT_NEAR(view->composer().get_width(), 1680 - 72, 1);
}

TEST_F(ChatViewFixture, RailBreakpointHidesTheLiveToolsRow) {
    open(1400);
    ToolEvent event;
    event.name = "read_file";
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {event});
    // The breakpoint is 1180 and includes that value: half a pixel less keeps the live tools in
    // the transcript, and 1180 moves them to the rail, so they never show in both places.
    view->setPaneWidth(1179.5);
    EXPECT_FALSE(view->showsExecutionRail());
    EXPECT_NE(view->transcript().liveTools(), nullptr);
    view->setPaneWidth(1180);
    EXPECT_TRUE(view->showsExecutionRail());
    EXPECT_EQ(view->transcript().liveTools(), nullptr);
    // NaN fails every ordered comparison, so it could slip past a plain range check; the view has
    // to turn it into a width of 0, which shows no rail.
    view->setPaneWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(view->showsExecutionRail());
    EXPECT_EQ(view->metrics().width, 0);
}

TEST_F(ChatViewFixture, TheRailKeepsItsOwnWidthAndTheColumnTakesTheRest) {
    ToolEvent event;
    event.name = "read_file";
    // The live event is set before the first open() and stays in the engine, so each view built in
    // the loop has tool activity to show.
    AgentEngineTestPeer::setLiveToolEvents(*stage.rig.engine, {event});
    struct Case {
        int pane;
        int rail;
    };
    // 0.23 of the pane, never under 300 nor over 340.
    const Case cases[] = {{1180, 300}, {1400, 322}, {2000, 340}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        // On the first pass there is no view yet and this does nothing; later it removes the view
        // of the previous width.
        TearDown();
        open(c.pane, 700);
        ASSERT_TRUE(view->showsExecutionRail());
        Gtk::Widget& rail = *view->rail();
        Gtk::Revealer& slot = view->railSlot();
        // The rail slides in; it is measured once its slot has opened to the rail's width.
        ASSERT_TRUE(spinUntil([&] {
            // Three things must hold together: the slide has ended, the slot is as wide as the
            // rail, and transcript and slot fill the view. In the middle of the slide the slot is
            // still too narrow and the transcript too wide.
            return slot.get_child_revealed() && rail.get_width() > 0 &&
                   slot.get_width() == rail.get_width() &&
                   view->transcript().get_width() + slot.get_width() == view->get_width();
        }));
        // 0.23 of 1180 is 271.4, raised to 300; of 1400 it is 322 and stays; of 2000 it is 460,
        // cut to 340.
        EXPECT_EQ(rail.get_width(), c.rail);
        // For a pane of 1400 the transcript gets 1400 - 322 = 1078, and the rail must begin at
        // that same x, with no gap or overlap.
        EXPECT_EQ(view->transcript().get_width(), c.pane - c.rail);
        EXPECT_EQ(test::boundsIn(rail, *view).origin.x, c.pane - c.rail);
    }
}

TEST_F(ChatViewFixture, AnEmptyChatShowsItsIdleScreenFromTheTop) {
    // Returns an AssertionResult so that a failure names the step that went wrong. It looks up the
    // view and its idle screen on each call, so it can be used again after a new chat or with a
    // new view.
    auto idleTopInView = [&] {
        TranscriptView& transcript = view->transcript();
        StarterTasksView* idle = transcript.idleScreen();
        if (!idle) return ::testing::AssertionFailure() << "no idle screen";
        auto adjustment = transcript.scroller().get_vadjustment();
        // Laid out, and taller than the visible part, so that its place matters.
        if (!spinUntil([&] {
                return idle->get_mapped() && idle->get_height() > 0 &&
                       adjustment->get_page_size() > 0 &&
                       adjustment->get_upper() > adjustment->get_page_size();
            })) {
            return ::testing::AssertionFailure() << "the idle screen was never laid out";
        }
        Gtk::Label* heading = findLabel(*idle, "What would you like to improve?");
        if (!heading || idle->cards().empty()) return ::testing::AssertionFailure() << "no heading";
        if (adjustment->get_value() != 0) {
            return ::testing::AssertionFailure() << "scrolled to " << adjustment->get_value();
        }
        // An offset of zero alone does not prove that the content can be seen, so the heading and
        // the first card must also lie inside the visible part.
        if (!whollyInView(*heading, transcript.scroller()) ||
            !whollyInView(*idle->cards()[0], transcript.scroller())) {
            return ::testing::AssertionFailure() << "heading or first card out of view";
        }
        return ::testing::AssertionSuccess();
    };
    // A window of 1180 x 780 leaves the chat about this much.
    open(1180, 620);
    EXPECT_TRUE(idleTopInView());

    // With messages the transcript follows its newest row, from the first one on.
    stage.rig.engine->setTranscript(conversation(24));
    auto adjustment = view->transcript().scroller().get_vadjustment();
    EXPECT_TRUE(spinUntil([&] {
        // The largest scroll value is upper minus page size; with 2000 and 500 that is 1500, and
        // 1499 or more counts as the end, allowing for rounding. Content taller than the page is
        // required first, or an unscrolled transcript would pass.
        return view->transcript().rows().built() > 0 &&
               adjustment->get_upper() > adjustment->get_page_size() &&
               adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1;
    }));
    // At the newest row there is nothing to jump to.
    EXPECT_FALSE(view->transcript().jumpButton().get_visible());

    // New Chat brings the idle screen back at its top, not where the conversation ended.
    stage.rig.engine->newChat();
    EXPECT_TRUE(idleTopInView());

    // So does the next visit.
    TearDown();
    open(1180, 620);
    EXPECT_TRUE(idleTopInView());
}

TEST_F(ChatViewFixture, EmptyDraftDropsFocusAndATypedOneRaisesTheComposer) {
    open();
    ChatStage::settled(stage.window);
    EXPECT_FALSE(view->composer().fieldHasFocus());
    EXPECT_FALSE(view->composer().focusChrome());
    // At the default width of 900 the view sits directly in the window, so clearing the window is
    // enough here.
    stage.window.unset_child();
    view.reset();
    // Written while no view exists, so that the next one finds it as the stored draft when it
    // opens.
    stage.rig.preferences->setString(ComposerDraft::kKey, "Unsent words");
    open();
    EXPECT_EQ(bufferText(view->composer()), "Unsent words");
    // A restored draft raises the composer without a click or a key press in the field.
    EXPECT_TRUE(view->composer().focusChrome());
}

}  // namespace
}  // namespace qv
