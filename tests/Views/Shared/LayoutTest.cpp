#include "Views/Shared/Layout.h"

#include <giomm/resource.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <string>

#include "Views/ScreenStage.h"

namespace qv {
namespace {

constexpr const char* kLayouts = "/app/quorvane/Quorvane/ui/";

// Any layout whose root is a box, and one whose root is a window, with no behaviour of their own.
struct BoxProbe : Gtk::Box {
    static constexpr const char* kLayout = "OnboardingView.ui";
    BoxProbe(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&, bool* gone)
        : Gtk::Box(cobject), gone_(gone) {}
    ~BoxProbe() override { *gone_ = true; }
    bool* gone_;
};

struct WindowProbe : Gtk::Window {
    static constexpr const char* kLayout = "MemorySheet.ui";
    WindowProbe(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&, bool* gone)
        : Gtk::Window(cobject), gone_(gone) {}
    ~WindowProbe() override { *gone_ = true; }
    bool* gone_;
};

TEST(LayoutTest, EveryLayoutFileParsesAndHasARoot) {
    const std::vector<std::string> files = Gio::Resource::enumerate_children_global(kLayouts);
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Glib::RefPtr<Gtk::Builder> builder;
        ASSERT_NO_THROW(builder = layout::load(file.c_str()));
        EXPECT_NE(builder->get_object("root"), nullptr);
    }
}

TEST(LayoutTest, AWidgetOutlivesItsBuilderAndGoesWithItsParent) {
    bool gone = false;
    BoxProbe* probe = layout::make<BoxProbe>(&gone);
    // Like a new widget: floating, so the parent it joins owns it.
    EXPECT_TRUE(g_object_is_floating(probe->gobj()));
    auto* parent = Gtk::make_managed<Gtk::Box>();
    g_object_ref_sink(parent->gobj());
    parent->append(*probe);
    EXPECT_FALSE(gone);
    parent->remove(*probe);
    EXPECT_TRUE(gone);
    g_object_unref(parent->gobj());
}

TEST(LayoutTest, AWindowLivesUntilItIsClosed) {
    bool gone = false;
    WindowProbe* probe = layout::make<WindowProbe>(&gone);
    EXPECT_EQ(probe->get_title(), "Agent memory");
    probe->present();
    ASSERT_TRUE(test::spinUntil([&] { return probe->get_mapped(); }));
    EXPECT_FALSE(gone);
    probe->close();
    EXPECT_TRUE(test::spinUntil([&] { return gone; }));
}

}  // namespace
}  // namespace qv
