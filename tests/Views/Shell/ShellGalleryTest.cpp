#include <gtest/gtest.h>

#include "Controllers/Shell/ShellTestKit.h"
#include "Support/Ui/Gallery.h"
#include "Views/Shell/RootView.h"

namespace qv {
namespace {

TEST(ShellGallery, RootViewAtTheBarWidths) {
    test::ShellWorld world;
    auto files = test::renderGallery(
        "shell-root", [&] { return Gtk::make_managed<RootView>(world.context()); },
        {{1500, 900}, {1260, 800}, {1100, 800}, {900, 700}, {780, 660}});
    EXPECT_EQ(files.size(), 10u);
}

}  // namespace
}  // namespace qv
