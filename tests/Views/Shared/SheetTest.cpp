#include "Views/Shared/Sheet.h"

#include <giomm/resource.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <string>
#include <vector>

#include "App/AppStyles.h"
#include "Support/Ui/Keys.h"
#include "Views/ScreenStage.h"
#include "Views/Shared/Layout.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {
namespace {

// A sheet of any of the sheets' layout files, without the behaviour of its own class.
class ProbeSheet : public Sheet {
public:
    ProbeSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>&) : Sheet(cobject) {}
};

ProbeSheet& probe(const std::string& file) {
    return *Gtk::manage(
        Gtk::Builder::get_widget_derived<ProbeSheet>(layout::load(file.c_str()), "root"));
}

// The layout files whose root is a window: every sheet's.
std::vector<std::string> sheetLayouts() {
    std::vector<std::string> sheets;
    for (const std::string& file :
         Gio::Resource::enumerate_children_global("/app/quorvane/Quorvane/ui/")) {
        if (GTK_IS_WINDOW(layout::load(file.c_str())->get_object("root")->gobj()))
            sheets.push_back(file);
    }
    return sheets;
}

std::vector<Gtk::Widget*> children(Gtk::Widget& parent) {
    std::vector<Gtk::Widget*> found;
    for (auto* child = parent.get_first_child(); child; child = child->get_next_sibling())
        found.push_back(child);
    return found;
}

// The widget's border box in the ancestor's coordinates.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &bounds));
    return bounds;
}

double topIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    return boundsIn(widget, ancestor).origin.y;
}

double bottomIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    const graphene_rect_t bounds = boundsIn(widget, ancestor);
    return bounds.origin.y + bounds.size.height;
}

TEST(SheetTest, EverySheetStandsItsPartsBetweenTwoRulesAndFillsItsSize) {
    // With the application's styles, the frame a display without a compositor draws around a
    // sheet takes none of its size.
    installAppStyles();
    const std::vector<std::string> files = sheetLayouts();
    ASSERT_GE(files.size(), 7u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ProbeSheet& sheet = probe(file);
        Gtk::Box& column = sheet.column();
        EXPECT_EQ(column.get_orientation(), Gtk::Orientation::VERTICAL);
        std::vector<Gtk::Widget*> parts;
        for (Gtk::Widget* part : children(column)) {
            if (part->get_visible()) parts.push_back(part);
        }
        ASSERT_GE(parts.size(), 5u);
        Gtk::Widget& header = *parts.front();
        Gtk::Widget& upper = *parts[1];
        Gtk::Widget& lower = *parts[parts.size() - 2];
        Gtk::Widget& footer = *parts.back();
        EXPECT_TRUE(dynamic_cast<Gtk::Separator*>(&upper));
        EXPECT_TRUE(dynamic_cast<Gtk::Separator*>(&lower));

        int width = 0, height = 0;
        sheet.get_default_size(width, height);
        sheet.present();
        ASSERT_TRUE(test::spinUntil([&] { return column.get_height() > 0; }));
        test::waitForLayout(sheet);
        EXPECT_EQ(column.get_width(), width);
        // Built bare, a layout shows every part its sheet may hide (a hook form and a banner at
        // once, say), and with the application's styles those can take more than the sheet's
        // height; never less.
        EXPECT_GE(column.get_height(), height);
        // The header at the top, the footer at the bottom, the body taking what is left.
        EXPECT_EQ(topIn(header, column), header.get_margin_top());
        EXPECT_EQ(bottomIn(footer, column) + footer.get_margin_bottom(), column.get_height());
        Gtk::Widget& first = *parts[2];
        Gtk::Widget& last = *parts[parts.size() - 3];
        EXPECT_EQ(topIn(first, column) - first.get_margin_top(), bottomIn(upper, column));
        EXPECT_EQ(bottomIn(last, column) + last.get_margin_bottom(), topIn(lower, column));
        sheet.destroy();
    }
}

// The buttons under `widget`, in tree order.
void collectButtons(Gtk::Widget& widget, std::vector<Gtk::Button*>& found) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        found.push_back(button);
        return;
    }
    for (Gtk::Widget* child : children(widget)) collectButtons(*child, found);
}

TEST(SheetTest, EverySheetPutsCloseBeforeItsOtherFooterActions) {
    // One order in every sheet, as in the desktop's own dialogs: the button that leaves
    // without acting first, the actions after it, the primary one last.
    int checked = 0;
    for (const std::string& file : sheetLayouts()) {
        SCOPED_TRACE(file);
        ProbeSheet& sheet = probe(file);
        Gtk::Widget* footer = nullptr;
        for (Gtk::Widget* part : children(sheet.column())) {
            if (part->get_visible()) footer = part;
        }
        ASSERT_NE(footer, nullptr);
        sheet.present();
        ASSERT_TRUE(test::spinUntil([&] { return sheet.column().get_height() > 0; }));
        test::waitForLayout(sheet);
        std::vector<Gtk::Button*> buttons;
        collectButtons(*footer, buttons);
        Gtk::Button* leave = nullptr;
        for (Gtk::Button* button : buttons) {
            const std::string label = button->get_label();
            if (label == "Close" || label == "Cancel") leave = button;
        }
        if (leave) {
            ++checked;
            const double leaveRight =
                boundsIn(*leave, *footer).origin.x + boundsIn(*leave, *footer).size.width;
            for (Gtk::Button* other : buttons) {
                if (other == leave || !other->get_mapped()) continue;
                SCOPED_TRACE(other->get_name());
                EXPECT_LE(leaveRight, boundsIn(*other, *footer).origin.x);
            }
        }
        sheet.destroy();
    }
    EXPECT_GE(checked, 5);
}

// The button that leaves a sheet runs GTK's own close of its window, as Ctrl+W does, so
// whatever a sheet does on closing it does for the button too.
TEST(SheetTest, EverySheetsLeaveButtonNamesTheWindowsCloseAndClosesIt) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));
    for (const std::string& file : sheetLayouts()) {
        SCOPED_TRACE(file);
        ProbeSheet* sheet = &probe(file);
        std::vector<Gtk::Button*> buttons;
        collectButtons(sheet->column(), buttons);
        Gtk::Button* leave = nullptr;
        for (Gtk::Button* button : buttons) {
            if (button->get_action_name() == "window.close") {
                EXPECT_EQ(leave, nullptr) << "a second button leaves";
                leave = button;
            }
        }
        ASSERT_NE(leave, nullptr);
        WindowSlot slot;
        slot.present(owner, [sheet] { return sheet; });
        ASSERT_TRUE(test::spinUntil([&] { return sheet->get_mapped(); }));
        EXPECT_TRUE(leave->get_sensitive());
        g_signal_emit_by_name(leave->gobj(), "clicked");
        EXPECT_TRUE(slot.empty());
    }
}

TEST(SheetTest, EscapeAndCtrlWCloseItAndItsSlotMakesItModalOverTheOwnersWindow) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));

    for (auto [key, modifiers] :
         {std::pair{GDK_KEY_Escape, GdkModifierType{}}, std::pair{GDK_KEY_w, GDK_CONTROL_MASK}}) {
        SCOPED_TRACE(gdk_keyval_name(key));
        ProbeSheet* sheet = &probe("MemorySheet.ui");
        EXPECT_FALSE(sheet->get_modal());
        WindowSlot slot;
        slot.present(owner, [sheet] { return sheet; });
        EXPECT_TRUE(sheet->get_modal());
        EXPECT_EQ(sheet->get_transient_for(), &stage.window());
        EXPECT_TRUE(sheet->get_destroy_with_parent());
        EXPECT_TRUE(sheet->has_css_class("qv-sheet"));
        // Its own header is the heading: the title bar the window manager would add is
        // replaced by a hidden one.
        ASSERT_NE(sheet->get_titlebar(), nullptr);
        EXPECT_FALSE(sheet->get_titlebar()->get_visible());

        bool closing = false;
        sheet->signal_close_request().connect(
            [&] {
                closing = true;
                return false;
            },
            false);
        sheet->present();
        EXPECT_TRUE(test::pressKey(*sheet, key, modifiers));
        EXPECT_TRUE(closing);
        EXPECT_TRUE(slot.empty());
    }
}

}  // namespace
}  // namespace qv
