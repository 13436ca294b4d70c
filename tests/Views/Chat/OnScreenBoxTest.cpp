/*
 * Checks that the box draws just the children in view inside a scrolled window, and all of them
 * outside one. Blocks that count their own drawing are put in a real window, and the tests spin
 * the main loop until an expected block has been drawn before they read the counts of the others.
 * The counts are never reset, so zero means not drawn since the start.
 */
#include "Views/Chat/OnScreenBox.h"

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::spinUntil;

// A tall block that counts how often it is drawn.
class Block : public Gtk::Widget {
public:
    Block() { set_size_request(100, 400); }
    int drawn = 0;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>&) override { ++drawn; }
};

TEST(OnScreenBoxTest, DrawsOnlyWhatTheScrolledViewShowsAndFollowsTheScroll) {
    Gtk::Window window;
    window.set_default_size(200, 300);
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    OnScreenBox box;
    std::vector<Block> blocks(8);
    for (Block& block : blocks) box.append(block);
    scroller.set_child(box);
    window.set_child(scroller);
    window.present();

    ASSERT_TRUE(spinUntil([&] { return blocks.front().drawn > 0; }));
    EXPECT_EQ(blocks[1].drawn, 0) << "starts below the visible 300 points";
    EXPECT_EQ(blocks.back().drawn, 0);

    auto adjustment = scroller.get_vadjustment();
    // The furthest scroll position is the content's height less one page. Eight blocks of 400 make
    // 3200, so a page of 300 starts at 2900, inside the last block.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(spinUntil([&] { return blocks.back().drawn > 0; }));
    EXPECT_EQ(blocks[3].drawn, 0) << "scrolled past without being shown";

    // Scrolled back up part of the way, the block now in view is drawn.
    adjustment->set_value(1650);
    // From 1650 the view reaches to 1950. The fifth block covers 1600 to 2000; the fourth ends at
    // 1600, just above the view.
    EXPECT_TRUE(spinUntil([&] { return blocks[4].drawn > 0; }));
    EXPECT_EQ(blocks[3].drawn, 0);

    window.unset_child();
    scroller.unset_child();
    // The blocks belong to the vector, not to the box, so they are taken out while both still
    // exist.
    for (Block& block : blocks) box.remove(block);
}

// Outside a scrolled view nothing is left out.
TEST(OnScreenBoxTest, DrawsEveryChildWithoutAScrolledView) {
    Gtk::Window window;
    window.set_default_size(200, 300);
    OnScreenBox box;
    std::vector<Block> blocks(3);
    for (Block& block : blocks) box.append(block);
    window.set_child(box);
    window.present();
    EXPECT_TRUE(spinUntil([&] { return blocks.back().drawn > 0; }));
    window.unset_child();
    for (Block& block : blocks) box.remove(block);
}

}  // namespace
}  // namespace qv
