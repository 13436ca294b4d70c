/*
 * Tests the views that list staged changes, namely the bar with its chips and the execution rail,
 * and the review sheet they open. Most tests use a whole chat view: changes are put into the
 * engine, the main loop is pumped so that the views follow, and clicks go to the real widgets. A
 * sheet opens and closes through the main loop, so the tests wait for it. The first change staged
 * into an empty list opens a sheet unasked, and the tests close that one before they go on. The
 * rail is also tested on its own, fed directly through its update.
 */
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>

#include <string>
#include <vector>

#include "Views/Chat/AgentExecutionRail.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/ChatView.h"
#include "Views/Chat/PendingChangesBar.h"
#include "Views/Diff/ReviewSheet.h"

namespace qv {
namespace {

using test::ChatStage;
using test::spinUntil;

PendingChange staged(std::string path, std::vector<std::string> risks = {}) {
    PendingChange change;
    change.path = std::move(path);
    change.oldContent = "<p>old</p>\n";
    change.newContent = "<p>new</p>\n";
    change.message = "Edit " + change.path;
    change.risks = std::move(risks);
    return change;
}

ToolEvent event(std::string summary, ToolEvent::Status status) {
    ToolEvent e;
    e.name = "read_file";
    e.summary = std::move(summary);
    e.status = status;
    return e;
}

// File rows carry "Review <path>" as their name and as their hover help; GTK 4.8 reads back only
// the latter.
std::string helpOf(Gtk::Widget& widget) { return widget.get_tooltip_text(); }

// Holds a stage and the chat view shown on it. A test calls open before anything else, since the
// view does not exist until then.
struct PendingFixture : ::testing::Test {
    ChatStage stage;
    std::unique_ptr<ChatView> view;

    void open(int width = 900, int height = 700) {
        view = std::make_unique<ChatView>(stage.chatController());
        view->setPaneWidth(width);
        stage.show(*view, width, height);
    }
    // Replaces the engine's whole list rather than adding to it: a test that wants a second change
    // passes both, and an empty list clears the bar. The pump lets the views catch up before the
    // caller looks.
    void stageChanges(std::vector<PendingChange> changes) {
        AgentEngineTestPeer::setPendingChanges(*stage.rig.engine, std::move(changes));
        ChatStage::pump();
    }
    // Waits until the view has dropped its sheet, so that a later wait for a sheet cannot be met
    // by the old one. A failed assertion here ends this helper, not the test that called it.
    void closeSheet() {
        if (Gtk::Window* sheet = view->reviewSheet()) sheet->close();
        ASSERT_TRUE(spinUntil([&] { return view->reviewSheet() == nullptr; }));
    }
    // Also runs after a failed assertion, when a sheet may still be open. The order matters: the
    // sheet is closed and the loop pumped first, then the stage lets go of the view, and only then
    // is the view destroyed.
    void TearDown() override {
        if (view && view->reviewSheet()) view->reviewSheet()->close();
        ChatStage::pump();
        stage.wide.unset_child();
        stage.window.unset_child();
        view.reset();
    }
};

TEST_F(PendingFixture, BarCountsChangesAndItsChipsOpenTheirReview) {
    open();
    EXPECT_FALSE(view->pendingBarSlot().get_reveal_child());
    const PendingChange a = staged("index.html");
    const PendingChange b = staged("styles/site.css");
    stageChanges({a});
    PendingChangesBar& bar = *view->pendingBar();
    EXPECT_TRUE(view->pendingBarSlot().get_reveal_child());
    EXPECT_EQ(bar.countText(), "1 change ready to review");
    // The first change staged into an empty list opens its review by itself.
    ASSERT_TRUE(spinUntil([&] { return view->reviewSheet() != nullptr; }));
    EXPECT_EQ(view->reviewSheet()->get_title(), "index.html");
    closeSheet();

    stageChanges({a, b});
    EXPECT_EQ(bar.countText(), "2 changes ready to review");
    ASSERT_EQ(bar.chips().size(), 2u);
    // Only the first change opens a review by itself.
    ChatStage::settled(stage.window);
    EXPECT_EQ(view->reviewSheet(), nullptr);
    // The second chip stands for the second change, so the title must be the stylesheet's and not
    // that of the change reviewed before.
    test::click(*bar.chips()[1]);
    ASSERT_TRUE(spinUntil([&] { return view->reviewSheet() != nullptr; }));
    EXPECT_EQ(view->reviewSheet()->get_title(), "styles/site.css");
    closeSheet();
    // Closing the window must also end the review in the controller, not just hide it.
    EXPECT_FALSE(view->controller()->review().reviewing().has_value());

    stageChanges({});
    EXPECT_FALSE(view->pendingBarSlot().get_reveal_child());
}

TEST_F(PendingFixture, ManyChipsScrollWithinTheirWidthAndTheCountBounces) {
    // The bounce plays only with animations on, whatever an earlier test left.
    auto settings = Gtk::Settings::get_default();
    // The setting is shared by the whole process, so its value is kept and put back at the end.
    const bool animations = settings->property_gtk_enable_animations().get_value();
    settings->property_gtk_enable_animations() = true;
    open(1000);
    std::vector<PendingChange> changes;
    for (int i = 0; i < 12; ++i) {
        changes.push_back(
            staged("pages/section-" + std::to_string(i) + "/a-rather-long-name.html"));
    }
    // One change goes in alone so that the review it opens can be closed. Staging all twelve then
    // moves the count from 1 to 12, which is the change that bounces.
    stageChanges({changes.front()});
    closeSheet();
    PendingChangesBar& bar = *view->pendingBar();
    // Taken after the first change, because the test looks for a further bounce and not for a
    // total.
    const int before = bar.bounces();
    stageChanges(changes);
    // The bounce restarts on each change of the count.
    ASSERT_TRUE(spinUntil([&] { return bar.bounces() > before; }, std::chrono::seconds(10)));
    ChatStage::settled(stage.window);
    ASSERT_EQ(bar.chips().size(), 12u);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(
        bar.chips().front()->get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(scroller, nullptr);
    // Twelve long paths need more room than the cap allows, so the row scrolls; the lower bound
    // shows that it was not squeezed away.
    EXPECT_LE(scroller->get_width(), PendingChangesBar::kChipsMaxWidth);
    EXPECT_GT(scroller->get_width(), 100);
    // "Approve All" keeps its place at the trailing edge, whole.
    const graphene_rect_t button = test::boundsIn(bar.approveAllButton(), bar);
    // The button's right edge may lie at most 17 points inside the bar's.
    EXPECT_GE(button.origin.x + button.size.width, bar.get_width() - 17);
    EXPECT_GE(button.size.width, bar.approveAllButton().get_width());
    // A long path stays on one line: a chip is no taller than a short one.
    EXPECT_EQ(bar.chips()[0]->get_height(), bar.chips()[11]->get_height());
    settings->property_gtk_enable_animations() = animations;
}

TEST_F(PendingFixture, ApproveAllIsOneRequestWhileItLasts) {
    open();
    test::FakeResponse slow = test::RunRig::commitReply();
    // The delay keeps the first commit under way while the button is checked and clicked a second
    // time.
    slow.delay = std::chrono::milliseconds(150);
    stage.rig.acceptCommits("a.html", slow);
    // The second file is refused with a conflict, so one run shows both outcomes.
    stage.rig.acceptCommits("b.html", test::FakeResponse::json(409, R"({"message":"conflict"})"));
    const PendingChange a = staged("a.html");
    const PendingChange b = staged("b.html");
    for (const PendingChange& change : {a, b}) {
        test::stageFor(*stage.rig.engine, change, stage.rig.site);
    }
    ChatStage::pump();
    closeSheet();
    PendingChangesBar& bar = *view->pendingBar();
    test::click(bar.approveAllButton());
    EXPECT_FALSE(bar.approveAllButton().get_sensitive());
    // This click falls while the first request is running and must add nothing: two commits in the
    // end, not four.
    test::click(bar.approveAllButton());
    ASSERT_TRUE(spinUntil([&] { return bar.approveAllButton().get_sensitive(); }));
    // One PUT each; the refused one keeps its chip and the error shows.
    EXPECT_EQ(stage.rig.commits.size(), 2u);
    // The accepted change leaves the list, so the one chip left is the refused b.html.
    ASSERT_EQ(bar.chips().size(), 1u);
    EXPECT_EQ(bar.countText(), "1 change ready to review");
    EXPECT_TRUE(view->errorBar().get_visible());
}

TEST(AgentExecutionRail, SectionsIndicatorAndFileRows) {
    using S = ToolEvent::Status;
    ChatStage stage;
    // A managed widget belongs to its container once shown, so taking it out of the window at the
    // end also disposes of it.
    auto* rail = Gtk::make_managed<AgentExecutionRail>();
    stage.show(*rail, 300, 700);
    EXPECT_TRUE(rail->sectionTitles().empty());
    EXPECT_FALSE(rail->showsBadge());
    EXPECT_FALSE(rail->showsProgress());

    struct Case {
        const char* name;
        std::vector<PendingChange> changes;
        AgentState state;
        bool badge;
        bool progress;
    };
    const Case cases[] = {
        {"thinking without changes", {}, AgentState::Thinking, false, true},
        {"committing with changes", {staged("a.html")}, AgentState::Committing, true, false},
        {"done", {}, AgentState::Done, false, false},
        {"awaiting approval", {staged("a.html")}, AgentState::AwaitingApproval, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same rail goes through all the cases, so each one also proves that nothing of the
        // case before stays behind. The badge follows the changes: Committing and AwaitingApproval
        // have one and show it.
        rail->update({}, c.changes, c.state);
        EXPECT_EQ(rail->showsBadge(), c.badge);
        EXPECT_EQ(rail->showsProgress(), c.progress);
    }

    // The same path twice is one row standing for the first change; case makes another path.
    const PendingChange first = staged("Index.html", {"Adds an external script"});
    const PendingChange again = staged("Index.html");
    const PendingChange other = staged("index.html");
    std::vector<PendingChange> reviewed;
    rail->signalReview().connect([&](const PendingChange& change) { reviewed.push_back(change); });
    rail->update({event("Reading index.html", S::Running), event("Listed files", S::Success),
                  event("Read a.css", S::Failure), event("Searched", S::Success)},
                 {first, again, other}, AgentState::RunningTool);
    EXPECT_EQ(rail->sectionTitles(),
              (std::vector<std::string>{"CURRENT OPERATION", "COMPLETED", "FILES TOUCHED"}));
    // The badge counts changes and the rows count paths: three changes, two of them for
    // Index.html, give "3" and two rows.
    EXPECT_EQ(rail->badgeText(), "3");
    ASSERT_EQ(rail->fileRows().size(), 2u);
    EXPECT_EQ(helpOf(*rail->fileRows()[0]), "Review Index.html");
    test::click(*rail->fileRows()[0]);
    ASSERT_EQ(reviewed.size(), 1u);
    // Comparing ids tells the first change from the second one with the same path.
    EXPECT_EQ(reviewed[0].id, first.id);
    stage.window.unset_child();
}

TEST_F(PendingFixture, RailFileRowOpensTheReview) {
    // Opened at 1500 instead of the usual 900, as this test needs the rail revealed beside the
    // chat.
    open(1500);
    ASSERT_NE(view->rail(), nullptr);
    const PendingChange a = staged("about.html");
    stageChanges({a});
    // The sheet that opened by itself shows the same file, so it must be gone before the click;
    // otherwise the wait below would prove nothing about the row.
    closeSheet();
    ASSERT_TRUE(view->railSlot().get_reveal_child());
    ASSERT_EQ(view->rail()->fileRows().size(), 1u);
    test::click(*view->rail()->fileRows()[0]);
    ASSERT_TRUE(spinUntil([&] { return view->reviewSheet() != nullptr; }));
    EXPECT_EQ(view->reviewSheet()->get_title(), "about.html");
}

}  // namespace
}  // namespace qv
