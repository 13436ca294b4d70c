#include "App/MainWindow.h"

#include <gtest/gtest.h>
#include <gtkmm/windowcontrols.h>

#include <vector>

#include "Platform/Core/Preferences.h"
#include "Support/RunUntilDone.h"
#include "Support/TempDir.h"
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

TEST(MainWindowTest, ComesBackAtTheSizeAndMaximizedStateItWasClosedWith) {
    test::TempDir dir;
    const auto file = dir / "preferences.ini";
    auto open = [&] {
        ScreenContext context;
        context.preferences = std::make_shared<Preferences>(file);
        return new MainWindow(context);
    };
    auto sizeOf = [](MainWindow* window) {
        int width = 0;
        int height = 0;
        window->get_default_size(width, height);
        return std::pair{width, height};
    };

    // First launch: the first size, not maximized.
    MainWindow* window = open();
    EXPECT_EQ(sizeOf(window), std::pair(1180, 780));
    EXPECT_FALSE(window->is_maximized());
    window->present();
    ASSERT_TRUE(test::spinUntil([&] { return window->get_mapped(); }));
    window->set_default_size(1400, 900);
    window->close();
    delete window;

    window = open();
    EXPECT_EQ(sizeOf(window), std::pair(1400, 900));
    EXPECT_FALSE(window->is_maximized());
    // Without a window manager under the test display the state is only asked for, so it is
    // saved from here rather than from a closing maximized window.
    window->maximize();
    window->saveGeometry();
    window->destroy();
    delete window;

    window = open();
    EXPECT_TRUE(window->is_maximized());
    // Maximized, it keeps the size it goes back to.
    EXPECT_EQ(sizeOf(window), std::pair(1400, 900));
    window->destroy();
    delete window;

    // A stored size below the minimum comes back at the minimum; nonsense is ignored.
    struct Case {
        double width;
        double height;
        std::pair<int, int> expected;
    };
    for (const Case& c : {Case{300, 200, {760, 620}}, Case{-5, 1e12, {1180, 780}}}) {
        {
            Preferences preferences(file);
            preferences.setNumber(MainWindow::kWidthKey, c.width);
            preferences.setNumber(MainWindow::kHeightKey, c.height);
            preferences.setBoolean(MainWindow::kMaximizedKey, false);
        }
        window = open();
        EXPECT_EQ(sizeOf(window), c.expected) << c.width << "x" << c.height;
        window->destroy();
        delete window;
    }
}

}  // namespace
}  // namespace qv
