#include "App/MainWindow.h"

#include <gtest/gtest.h>

#include "Support/RunUntilDone.h"

namespace qv {
namespace {

TEST(MainWindowTest, OpensTitledWithItsMinimumSizeAndWindowControls) {
    auto* window = new MainWindow();
    window->present();
    ASSERT_TRUE(test::spinUntil([&] { return window->get_mapped(); }));
    EXPECT_EQ(window->get_title(), "Quorvane");
    int width = 0;
    int height = 0;
    window->get_size_request(width, height);
    EXPECT_GE(width, 760);
    EXPECT_GE(height, 620);
    auto* bar = dynamic_cast<Gtk::HeaderBar*>(window->get_titlebar());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->get_show_title_buttons());
    window->destroy();
    delete window;
}

}  // namespace
}  // namespace qv
