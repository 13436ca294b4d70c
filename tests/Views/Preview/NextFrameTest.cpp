/*
 * Checks that several requests made before a frame lead to one run of the callback, and that a
 * cancelled request leads to none.
 */
#include "Views/Preview/NextFrame.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "Support/RunUntilDone.h"
#include "Support/Ui/Frames.h"

namespace qv {
namespace {

TEST(NextFrameTest, RequestsBeforeAFrameRunOnceAndACancelledOneNever) {
    Gtk::Window window;
    Gtk::Box box;
    window.set_child(box);
    int runs = 0;
    NextFrame next(box, [&] { ++runs; });
    window.present();
    ASSERT_TRUE(test::spinUntil([&] { return box.get_mapped(); }));

    next.request();
    next.request();
    next.request();
    ASSERT_TRUE(test::spinUntil([&] { return runs > 0; }));
    // One more frame gives a surplus run the chance to show up before the count is read.
    ASSERT_TRUE(test::waitForFrame(box));
    EXPECT_EQ(runs, 1);

    next.request();
    next.cancel();
    ASSERT_TRUE(test::waitForFrame(box));
    ASSERT_TRUE(test::waitForFrame(box));
    EXPECT_EQ(runs, 1);

    // A cancel leaves it ready for the next request.
    next.request();
    EXPECT_TRUE(test::spinUntil([&] { return runs == 2; }));
    // The box is a local destroyed before the window, so it is taken out first.
    window.unset_child();
}

}  // namespace
}  // namespace qv
