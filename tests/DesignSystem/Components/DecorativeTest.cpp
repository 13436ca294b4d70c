#include "DesignSystem/Components/Decorative.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/SingleChildBin.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Chat/RowLayout.h"
#include "Views/Chat/UpwardStack.h"
#include "Views/CommandCenter/ColumnGrid.h"
#include "Views/CommandCenter/DashboardPage.h"
#include "Views/Preview/BriefFooterRow.h"
#include "Views/Preview/IconLabel.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/SegmentedPicker.h"
#include "Views/Shell/PopoverLayer.h"

namespace qv {
namespace {

GtkAccessibleRole role(Gtk::Widget& widget) {
    return gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj()));
}

// A widget of the default role is read out by its type name ("gtkmm__GtkWidget"); the program's
// own containers say nothing and leave their children to be read.
TEST(Decorative, TheProgramsOwnContainersAreSilentGenericContainers) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Gtk::Widget>()> make;
    };
    Gtk::Label main("row");
    Gtk::Label page("page");
    const std::vector<Case> cases = {
        {"SingleChildBin", [] { return std::make_unique<SingleChildBin>(); }},
        {"LongText", [] { return std::make_unique<LongText>(); }},
        {"RowLayout",
         [&] { return std::make_unique<RowLayout>(nullptr, main, nullptr, RowLayout::Options{}); }},
        {"UpwardStack", [] { return std::make_unique<UpwardStack>(6); }},
        {"ColumnGrid", [] { return std::make_unique<ColumnGrid>([](int) { return 2; }); }},
        {"DashboardPage", [&] { return std::make_unique<DashboardPage>(page); }},
        {"IconLabel", [] { return std::make_unique<IconLabel>("globe", "Desktop"); }},
        {"SegmentedPicker",
         [] {
             return std::make_unique<SegmentedPicker>(std::vector<SegmentedPicker::Segment>{
                 {"Desktop", "desktopcomputer"}, {"Mobile", "iphone"}});
         }},
        {"PreviewControlBar", [] { return std::make_unique<PreviewControlBar>(); }},
        {"BriefFooterRow", [] { return std::make_unique<BriefFooterRow>(); }},
        {"PopoverLayer", [] { return std::make_unique<PopoverLayer>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Gtk::Widget> widget = c.make();
        EXPECT_EQ(role(*widget), GTK_ACCESSIBLE_ROLE_GENERIC);
    }
}

// The presentation role hides a decoration for good; the hidden state it replaced was cleared by
// GTK whenever the widget was shown again, as a symbol is after a spinner stood in for it.
TEST(Decorative, AnIconStaysOutOfTheTreeWhenItIsShownAgain) {
    Gtk::Image* icon = SymbolIcon::image("arrow.clockwise", 16);
    g_object_ref_sink(icon->gobj());
    EXPECT_EQ(role(*icon), GTK_ACCESSIBLE_ROLE_PRESENTATION);
    icon->set_visible(false);
    icon->set_visible(true);
    EXPECT_EQ(role(*icon), GTK_ACCESSIBLE_ROLE_PRESENTATION);
    g_object_unref(icon->gobj());

    Gtk::Image* failed = SymbolIcon::image("xmark.circle.fill", 11, "Failed");
    g_object_ref_sink(failed->gobj());
    EXPECT_EQ(role(*failed), GTK_ACCESSIBLE_ROLE_IMG);
    g_object_unref(failed->gobj());
}

}  // namespace
}  // namespace qv
