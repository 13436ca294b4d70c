/*
 * Checks the toolbar row and the controls placed in it: gutter width, search field, buttons and
 * menu. The first three tests work on widgets that are never shown, reading properties, style
 * classes and signals directly. The last puts two buttons on a stage, because heights and padding
 * exist only after layout.
 */
#include "Views/Shared/ScreenToolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Views/ScreenStage.h"
#include "Views/Shared/ToolbarButton.h"
#include "Views/Shared/ToolbarMenu.h"
#include "Views/Shared/ToolbarSearchField.h"

namespace qv {
namespace {

TEST(ScreenToolbarTest, TheGutterFollowsTheScreenWidthWithinItsBounds) {
    struct Case {
        double width;
        double gutter;
    };
    // The expected gutter is 2.4% of the width, held between 20 and 36: 1200 gives 28.8, 600 would
    // give 14.4 and is raised to 20, and 2400 would give 57.6 and is cut to 36. 833 and 1500 sit
    // at the two bounds.
    for (const Case& c : {Case{600, 20}, Case{833, 20}, Case{1000, 24}, Case{1200, 28.8},
                          Case{1500, 36}, Case{2400, 36}}) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(ScreenToolbar::gutterFor(c.width), c.gutter);
    }
    ScreenToolbar row(24);
    EXPECT_EQ(row.get_margin_start(), 24);
    EXPECT_EQ(row.get_margin_end(), 24);
    EXPECT_EQ(row.get_margin_top(), 16);
    EXPECT_EQ(row.get_margin_bottom(), 12);
}

TEST(ScreenToolbarTest, TheClearButtonShowsWithTextAndEmptiesIt) {
    ToolbarSearchField field("Search sites");
    std::vector<std::string> seen;
    field.signalChanged().connect([&](const std::string& text) { seen.push_back(text); });
    EXPECT_FALSE(field.clearButton().get_visible());
    field.entry().set_text("h");
    EXPECT_TRUE(field.clearButton().get_visible());
    g_signal_emit_by_name(field.clearButton().gobj(), "clicked");
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(field.clearButton().get_visible());
    // Clearing is reported to listeners like typing, as one change to empty text, so a filter that
    // follows the signal resets too.
    EXPECT_EQ(seen, (std::vector<std::string>{"h", ""}));
}

TEST(ScreenToolbarTest, LoadingKeepsTheButtonPressableAndMenuLabelsKeepUnderscores) {
    ToolbarButton refresh("Refresh", "arrow.clockwise", false);
    int pressed = 0;
    refresh.signal_clicked().connect([&] { ++pressed; });
    refresh.setLoading(true);
    EXPECT_TRUE(refresh.get_sensitive());
    g_signal_emit_by_name(refresh.gobj(), "clicked");
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(refresh.has_css_class("qv-resting"));
    EXPECT_TRUE(ToolbarButton("Add Website", "plus", true).has_css_class("qv-accent"));

    // GTK reads a single underscore in a label as a mnemonic marker and a doubled one as a
    // literal, so each is doubled: one becomes two, and two become four.
    EXPECT_EQ(ToolbarMenu::menuLabel("my_site__x"), "my__site____x");
    ToolbarMenu menu("Sort", "Name", std::nullopt);
    menu.setValue("Technology");
    EXPECT_EQ(menu.value(), "Technology");
    EXPECT_EQ(menu.get_tooltip_text(), "Sort");
}

TEST(ScreenToolbarTest, ActionButtonsHaveTheirOwnHeightAndPadding) {
    test::ScreenStage stage;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    // Without this the row would fill the 200-high stage and stretch its buttons, hiding their own
    // height of 34.
    row->set_valign(Gtk::Align::START);
    struct Case {
        const char* title;
        const char* symbol;
        bool prominent;
    };
    const Case cases[] = {{"Add Website", "plus", true}, {"Refresh", "arrow.clockwise", false}};
    std::vector<ToolbarButton*> buttons;
    for (const Case& c : cases) {
        buttons.push_back(Gtk::make_managed<ToolbarButton>(c.title, c.symbol, c.prominent));
        row->append(*buttons.back());
    }
    ASSERT_TRUE(stage.show(*row, 600, 200));
    ASSERT_TRUE(test::spinUntil([&] { return buttons.back()->get_height() > 0; }));
    for (ToolbarButton* button : buttons) {
        Gtk::Label* label = test::descendants<Gtk::Label>(*button).at(0);
        SCOPED_TRACE(std::string(label->get_text()));
        EXPECT_EQ(button->get_height(), 34);
        // 11 points of padding on each side; the symbol and 6 of spacing before the text.
        const graphene_rect_t text = test::boundsIn(*label, *row);
        // Both rectangles are in the row's coordinates, so the differences below hold for the
        // second button as well, which starts further right. The text should begin 33 from its
        // button's left edge.
        const graphene_rect_t box = test::boundsIn(*button, *row);
        EXPECT_EQ(text.origin.x - box.origin.x, 11 + 16 + 6);
        EXPECT_EQ((box.origin.x + box.size.width) - (text.origin.x + text.size.width), 11);
    }
}

}  // namespace
}  // namespace qv
