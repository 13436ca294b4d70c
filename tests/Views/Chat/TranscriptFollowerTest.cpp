/*
 * Checks how the follower moves a scrolled column as rows are added: it stays at the bottom, marks
 * new rows as unseen when the user is elsewhere, or holds a given row in place. Adding a row does
 * nothing by itself; a test adds rows and then tells the follower with follow() or keepInPlace().
 * New heights reach the adjustment only with a layout, so the tests spin the main loop before
 * reading positions that depend on them.
 */
#include "Views/Chat/TranscriptFollower.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv {
namespace {

using test::spinUntil;
using test::waitForLayout;

// A scrolled column of rows 100 high in a window 400 high, followed as a transcript is.
struct FollowerFixture : ::testing::Test {
    // The fixture starts with 20 rows, 2000 high in all, so the scroll value runs from 0 to 1600.
    // The rows are owned by the vector and not by the column, and the follower asks hasRows
    // through a callback, so a test can change the answer at any time.
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::Orientation::VERTICAL};
    std::vector<std::unique_ptr<Gtk::Box>> rows;
    bool hasRows = true;
    std::unique_ptr<TranscriptFollower> follower;
    std::vector<bool> unseen;
    int nearTop = 0;

    void SetUp() override {
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller.set_child(column);
        window.set_child(scroller);
        window.set_default_size(300, 400);
        // Without a title bar the scroller gets the full 400, which the numbers in the tests rely
        // on.
        window.set_decorated(false);
        follower =
            std::make_unique<TranscriptFollower>(scroller, column, [this] { return hasRows; });
        follower->signalUnseen().connect([this](bool u) { unseen.push_back(u); });
        follower->signalNearTop().connect([this] { ++nearTop; });
        for (int i = 0; i < 20; ++i) addRow();
    }
    // As a transcript comes on screen: at its newest row, or where the scroller starts.
    void show(bool atNewest) {
        // The request has to come before the window is presented, so that the first layout already
        // ends at the newest row.
        if (atNewest) follower->followOnShow();
        window.present();
        ASSERT_TRUE(waitForLayout(window));
    }
    void TearDown() override {
        // The follower goes first, while the scroller and column it was given are still in the
        // window.
        follower.reset();
        window.unset_child();
        window.destroy();
        test::drainMainLoop();
    }
    Gtk::Box& addRow(bool atTop = false) {
        rows.push_back(std::make_unique<Gtk::Box>());
        rows.back()->set_size_request(-1, 100);
        if (atTop) {
            column.prepend(*rows.back());
        } else {
            column.append(*rows.back());
        }
        return *rows.back();
    }
    Glib::RefPtr<Gtk::Adjustment> adjustment() { return scroller.get_vadjustment(); }
    double bottom() { return adjustment()->get_upper() - adjustment()->get_page_size(); }
    bool atBottom() {
        // Before the first layout the range is empty and value 0 would count as the bottom, so the
        // content must also be higher than the window.
        return adjustment()->get_upper() > 400 && adjustment()->get_value() >= bottom() - 0.5;
    }
    // Measured from the scroller's top edge and not from the column's, so it changes with
    // scrolling and is negative for a row that starts above the visible area.
    double topOf(Gtk::Widget& row) {
        double x = 0, y = 0;
        EXPECT_TRUE(row.translate_coordinates(scroller, 0, 0, x, y));
        return y;
    }
};

TEST_F(FollowerFixture, FollowsTheBottomWhileTheUserIsThere) {
    show(true);
    ASSERT_TRUE(spinUntil([&] { return atBottom(); }));
    EXPECT_TRUE(follower->nearBottom());
    for (int i = 0; i < 3; ++i) {
        addRow();
        follower->follow();
        ASSERT_TRUE(
            spinUntil([&] { return adjustment()->get_upper() >= 2100 + i * 100 && atBottom(); }));
    }
    EXPECT_FALSE(follower->hasUnseen());
    EXPECT_TRUE(follower->restingAtBottom());
}

TEST_F(FollowerFixture, AwayFromTheBottomANewRowIsUnseenUntilTheJump) {
    show(false);
    adjustment()->set_value(300);
    EXPECT_FALSE(follower->nearBottom());
    EXPECT_FALSE(follower->restingAtBottom());
    // Drops what was signalled while the window came up, so that exactly one signal is expected
    // below.
    unseen.clear();
    addRow();
    follower->follow();
    ASSERT_TRUE(waitForLayout(window));
    EXPECT_EQ(adjustment()->get_value(), 300);
    EXPECT_TRUE(follower->hasUnseen());
    EXPECT_EQ(unseen, std::vector<bool>{true});

    follower->jumpToLatest();
    EXPECT_FALSE(follower->hasUnseen());
    ASSERT_TRUE(spinUntil([&] { return atBottom() && follower->restingAtBottom(); }));
    // Scrolled back by hand, the bottom clears the unseen mark too.
    adjustment()->set_value(0);
    addRow();
    follower->follow();
    EXPECT_TRUE(follower->hasUnseen());
    // No layout has run since the row was added, so this is the bottom of the 21 rows laid out
    // before: 2100 - 400 = 1700.
    adjustment()->set_value(bottom());
    EXPECT_FALSE(follower->hasUnseen());
}

// A fling still slowing down when the jump comes: the view ends at the bottom, not where the
// fling would have carried it from where it was.
TEST_F(FollowerFixture, TheJumpEndsAFlingStillSlowingDown) {
    show(false);
    adjustment()->set_value(300);
    ASSERT_TRUE(waitForLayout(window));
    // Lifted fingers start a fling through the scroller's own scroll controllers.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(scroller.gobj()));
    int scrollControllers = 0;
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_SCROLL(controller)) {
            // The arguments are the horizontal and vertical velocity, so this fling runs downwards
            // only.
            g_signal_emit_by_name(controller, "decelerate", 0.0, 20.0);
            ++scrollControllers;
        }
        // The list model hands out a new reference with each item, and the list itself is owned
        // here as well.
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    ASSERT_GT(scrollControllers, 0);
    ASSERT_TRUE(spinUntil([&] { return adjustment()->get_value() > 310; }));
    // The bottom is at 1600, so the fling must still be above 1200; otherwise reaching the end
    // would prove nothing about the jump.
    ASSERT_LT(adjustment()->get_value(), bottom() - 400) << "the fling alone must stop short";

    follower->jumpToLatest();
    // Settled once ten painted frames in a row leave the view where it is.
    double last = -1;
    int still = 0;
    ASSERT_TRUE(spinUntil([&] {
        if (!test::waitForFrame(scroller)) return false;
        const double now = adjustment()->get_value();
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 10;
    }));
    EXPECT_TRUE(atBottom()) << "the view stopped at " << last << " of " << bottom();
}

TEST_F(FollowerFixture, ARowInViewStaysWhereItIsWhileRowsAreAddedAbove) {
    show(false);
    adjustment()->set_value(800);
    ASSERT_TRUE(waitForLayout(window));
    // The reference stays good when addRow makes the vector grow, because only the pointers move
    // and not the boxes.
    Gtk::Widget& watched = *rows[9];
    const double before = topOf(watched);
    for (int i = 0; i < 5; ++i) addRow(true);
    // Called after the rows are added but before they are laid out, while the watched row still
    // has its old position.
    follower->keepInPlace(&watched);
    EXPECT_TRUE(follower->waitingForLayout());
    ASSERT_TRUE(spinUntil([&] { return !follower->waitingForLayout(); }));
    ASSERT_TRUE(waitForLayout(window));
    EXPECT_NEAR(topOf(watched), before, 0.5);
    // Row 9 starts at 900 and so shows 100 below the top edge. Five rows above push it to 1400,
    // and the value must go from 800 to 1300 to keep it there.
    EXPECT_NEAR(adjustment()->get_value(), 1300, 0.5);
}

TEST_F(FollowerFixture, AtTheBottomNothingIsHeld) {
    show(true);
    ASSERT_TRUE(spinUntil([&] { return atBottom(); }));
    follower->keepInPlace(rows[15].get());
    EXPECT_FALSE(follower->waitingForLayout());
    EXPECT_TRUE(follower->restingAtBottom());
    follower->keepInPlace(nullptr);
    EXPECT_FALSE(follower->waitingForLayout());
}

TEST_F(FollowerFixture, AnEmptyTranscriptIsReadFromTheTop) {
    show(false);
    // From here on the follower is told that there are no rows, though the column still has its 20
    // and can scroll.
    hasRows = false;
    adjustment()->set_value(500);
    addRow();
    follower->follow();
    EXPECT_FALSE(follower->hasUnseen());
    // A new row neither moves the view nor counts as unseen in this state; only showTop() does
    // move it.
    EXPECT_EQ(adjustment()->get_value(), 500);
    follower->showTop();
    EXPECT_EQ(adjustment()->get_value(), 0);
    EXPECT_GT(nearTop, 0);
}

}  // namespace
}  // namespace qv
