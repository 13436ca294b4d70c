#include "Views/Preview/PreviewView.h"

#include <gtest/gtest.h>

#include <vector>

#include "App/ScreenFactories.h"
#include "Controllers/Shell/ShellTestKit.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/PreviewViewKit.h"
#include "Views/Shell/RecordedCommands.h"

namespace qv {
namespace {

// The Debug button names the screen's own action, which runs the window's command where a
// window carries it; where none does (a gallery, a test) the button still looks and acts live.
TEST(PreviewViewTest, DebugRunsTheWindowsCommandWhereThereIsOneAndStaysLiveWhereNot) {
    for (const bool withWindowCommands : {true, false}) {
        SCOPED_TRACE(withWindowCommands ? "with the window's commands" : "without them");
        test::ShellWorld world;
        test::RecordedCommands commands;
        test::SizedWindow window(1180, 800);
        if (withWindowCommands) commands.insertInto(window.window());
        auto* screen = static_cast<PreviewView*>(makePreviewScreen(world.context(), {}));
        window.show(*screen);

        Gtk::Button& debug = screen->bar().action(PreviewControlBar::Debug);
        EXPECT_TRUE(debug.get_sensitive());
        test::click(debug);
        EXPECT_EQ(commands.ran, withWindowCommands
                                    ? std::vector{commands::plain(commands::kDebugCurrentSite)}
                                    : std::vector<commands::Invocation>{});
    }
}

}  // namespace
}  // namespace qv
