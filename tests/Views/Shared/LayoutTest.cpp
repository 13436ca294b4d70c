/*
 * Checks the layout files bundled as resources and the ownership of widgets built from them. Two
 * tests walk every bundled file: one parses it and looks for its root, the other compares the
 * commands it names with the command table. The remaining two build small probe classes through
 * layout::make and follow a flag set by the probe's destructor, to show when a child widget and a
 * window are freed.
 */
#include "Views/Shared/Layout.h"

#include <giomm/resource.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <map>
#include <string>

#include "Controllers/Shell/Commands.h"
#include "Views/ScreenStage.h"

namespace qv {
namespace {

constexpr const char* kLayouts = "/app/quorvane/Quorvane/ui/";

// Any layout whose root is a box, and one whose root is a window, with no behaviour of their own.
struct BoxProbe : Gtk::Box {
    static constexpr const char* kLayout = "OnboardingView.ui";
    // The first two parameters are those Gtk::Builder passes to a derived widget; the flag is the
    // extra argument given to layout::make.
    BoxProbe(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&, bool* gone)
        : Gtk::Box(cobject), gone_(gone) {}
    // The flag lives in the test, outside the probe, so it can still be read once the probe is
    // freed.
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
    // With no files the loop would check nothing and pass.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Glib::RefPtr<Gtk::Builder> builder;
        ASSERT_NO_THROW(builder = layout::load(file.c_str()));
        EXPECT_NE(builder->get_object("root"), nullptr);
    }
}

// A widget in a layout that names a window or application command names one the table has,
// with the argument its parameter takes; names of a view's own group are its own business.
TEST(LayoutTest, EveryCommandALayoutNamesIsInTheTableWithItsArgument) {
    std::map<std::string, const commands::CommandSpec*> table;
    for (const commands::CommandSpec& spec : commands::all()) {
        table[commands::detailedName(spec)] = &spec;
    }
    for (const std::string& file : Gio::Resource::enumerate_children_global(kLayouts)) {
        for (const Glib::RefPtr<Glib::Object>& object : layout::load(file.c_str())->get_objects()) {
            // A builder also returns objects that are not widgets, and only actionable ones can
            // name a command.
            if (!GTK_IS_ACTIONABLE(object->gobj())) continue;
            auto* actionable = GTK_ACTIONABLE(object->gobj());
            const char* name = gtk_actionable_get_action_name(actionable);
            if (name == nullptr) continue;
            const std::string action = name;
            // "win.close" gives "win". A name without a dot gives itself whole, because substr
            // then runs to the end.
            const std::string prefix = action.substr(0, action.find('.'));
            if (prefix != "win" && prefix != "app" && prefix != "window") continue;
            SCOPED_TRACE(file + ": " + action);
            const auto found = table.find(action);
            // Fatal, because the switch below dereferences the entry found.
            ASSERT_NE(found, table.end());
            GVariant* target = gtk_actionable_get_action_target_value(actionable);
            switch (found->second->param) {
                case commands::Param::None:
                    EXPECT_EQ(target, nullptr);
                    break;
                case commands::Param::Text:
                    ASSERT_NE(target, nullptr);
                    EXPECT_TRUE(g_variant_is_of_type(target, G_VARIANT_TYPE_STRING));
                    break;
                case commands::Param::Bool:
                    ASSERT_NE(target, nullptr);
                    EXPECT_TRUE(g_variant_is_of_type(target, G_VARIANT_TYPE_BOOLEAN));
                    break;
            }
        }
    }
}

TEST(LayoutTest, AWidgetOutlivesItsBuilderAndGoesWithItsParent) {
    bool gone = false;
    BoxProbe* probe = layout::make<BoxProbe>(&gone);
    // Like a new widget: floating, so the parent it joins owns it.
    EXPECT_TRUE(g_object_is_floating(probe->gobj()));
    auto* parent = Gtk::make_managed<Gtk::Box>();
    // Takes ownership of the floating parent, which no container will adopt; the unref at the end
    // releases it.
    g_object_ref_sink(parent->gobj());
    parent->append(*probe);
    EXPECT_FALSE(gone);
    // The parent held the only reference, so removal frees the probe at once and the pointer must
    // not be used afterwards.
    parent->remove(*probe);
    EXPECT_TRUE(gone);
    g_object_unref(parent->gobj());
}

// No parent owns a top-level window: GTK keeps it until it is destroyed, so the test holds a plain
// pointer and never deletes it.
TEST(LayoutTest, AWindowLivesUntilItIsClosed) {
    bool gone = false;
    WindowProbe* probe = layout::make<WindowProbe>(&gone);
    EXPECT_EQ(probe->get_title(), "Agent memory");
    probe->present();
    ASSERT_TRUE(test::spinUntil([&] { return probe->get_mapped(); }));
    EXPECT_FALSE(gone);
    probe->close();
    // Only the flag is read here, since the probe may be freed during any turn of the loop.
    EXPECT_TRUE(test::spinUntil([&] { return gone; }));
}

}  // namespace
}  // namespace qv
