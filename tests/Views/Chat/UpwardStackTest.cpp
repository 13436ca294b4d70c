/*
 * Lays out widgets in a stack whose newest child stands on top, and checks placement and drawing
 * in a real window. Blocks of known height serve as children: their positions are compared with
 * tops worked out by hand, and their draw counts tell which of them were painted. The tests own
 * the blocks, so each test takes the stack out of its window and empties it before it ends.
 */
#include "Views/Chat/UpwardStack.h"

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

using test::spinUntil;

// A block of a given height that counts how often it is drawn.
class Block : public Gtk::Widget {
public:
    explicit Block(int height) { set_size_request(100, height); }
    int drawn = 0;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>&) override { ++drawn; }
};

double topIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    double x = 0, y = 0;
    EXPECT_TRUE(widget.translate_coordinates(ancestor, 0, 0, x, y));
    return y;
}

TEST(UpwardStackTest, EachChildAppendedGoesAboveTheOthers) {
    struct Case {
        const char* what;
        std::vector<int> heights;  // in the order appended
        std::vector<bool> shown;
        int spacing;
        // With heights 50, 30 and 20 and a spacing of 12, the last child sits at 0, the second at
        // 20 + 12 = 32 and the first at 32 + 30 + 12 = 74, so the stack is 74 + 50 = 124 tall.
        std::vector<int> tops;  // expected, in the order appended; -1 for hidden
        int height;
    };
    const std::vector<Case> cases = {
        {"one child", {50}, {true}, 12, {0}, 50},
        {"the last appended on top", {50, 30, 20}, {true, true, true}, 12, {74, 32, 0}, 124},
        {"no spacing", {10, 20}, {true, true}, 0, {20, 0}, 30},
        {"a hidden child takes no room", {50, 30, 20}, {true, false, true}, 12, {32, -1, 0}, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gtk::Window window;
        window.set_default_size(200, 400);
        UpwardStack stack(c.spacing);
        // Aligned to the start, the stack keeps its natural height; filling the window would hide
        // the height under test.
        stack.set_valign(Gtk::Align::START);
        std::vector<std::unique_ptr<Block>> blocks;
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            blocks.push_back(std::make_unique<Block>(c.heights[i]));
            blocks.back()->set_visible(c.shown[i]);
            stack.append(*blocks.back());
        }
        window.set_child(stack);
        window.present();
        ASSERT_TRUE(spinUntil([&] { return stack.get_height() > 0; }));
        EXPECT_EQ(stack.get_height(), c.height);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (c.tops[i] < 0) continue;
            EXPECT_EQ(topIn(*blocks[i], stack), c.tops[i]) << "child " << i;
            EXPECT_EQ(blocks[i]->get_height(), c.heights[i]) << "child " << i;
        }
        window.unset_child();
        // The blocks are declared after the stack and so are destroyed before it; clearing
        // detaches them while they are still alive.
        stack.clear();
        EXPECT_TRUE(stack.empty());
    }
}

TEST(UpwardStackTest, DrawsOnlyWhatTheScrolledViewShows) {
    Gtk::Window window;
    window.set_default_size(200, 300);
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    UpwardStack stack(0);
    std::vector<std::unique_ptr<Block>> blocks;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(std::make_unique<Block>(400));
        stack.append(*blocks.back());
    }
    scroller.set_child(stack);
    window.set_child(scroller);
    window.present();

    // The view opens at the top, where the last one appended is.
    ASSERT_TRUE(spinUntil([&] { return blocks.back()->drawn > 0; }));
    EXPECT_EQ(blocks.front()->drawn, 0);

    auto adjustment = scroller.get_vadjustment();
    // The six blocks are 2400 tall together. The first appended covers 2000 to 2400, so it shows
    // only near the end, while block 2, at 1200 to 1600, is jumped over.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(spinUntil([&] { return blocks.front()->drawn > 0; }));
    EXPECT_EQ(blocks[2]->drawn, 0) << "scrolled past without being shown";

    window.unset_child();
    scroller.unset_child();
    stack.clear();
}

}  // namespace
}  // namespace qv
