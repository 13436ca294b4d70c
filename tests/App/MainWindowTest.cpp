#include "App/MainWindow.h"

#include <gtest/gtest.h>
#include <gtkmm/windowcontrols.h>

#include <vector>

#include "Support/RunUntilDone.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

void collectControls(Gtk::Widget& widget, std::vector<Gtk::WindowControls*>& out) {
    if (auto* controls = dynamic_cast<Gtk::WindowControls*>(&widget)) out.push_back(controls);
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collectControls(*child, out);
    }
}

TEST(MainWindowTest, OpensTitledWithItsMinimumSizeAndControlsInTheTopBar) {
    auto* window = new MainWindow(ScreenContext{});
    window->present();
    ASSERT_TRUE(test::spinUntil([&] { return window->get_mapped(); }));
    EXPECT_EQ(window->get_title(), "Quorvane");
    int width = 0;
    int height = 0;
    window->get_size_request(width, height);
    EXPECT_GE(width, 760);
    EXPECT_GE(height, 620);
    EXPECT_FALSE(window->get_show_menubar());

    // A visible empty title bar would draw a band above the top bar; a hidden one draws none.
    ASSERT_NE(window->get_titlebar(), nullptr);
    EXPECT_FALSE(window->get_titlebar()->get_visible());

    ASSERT_NE(window->rootView().topBar(), nullptr);
    std::vector<Gtk::WindowControls*> controls;
    collectControls(*window->rootView().topBar(), controls);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->get_side(), Gtk::PackType::START);
    EXPECT_EQ(controls[1]->get_side(), Gtk::PackType::END);
    window->destroy();
    delete window;
}

}  // namespace
}  // namespace qv
