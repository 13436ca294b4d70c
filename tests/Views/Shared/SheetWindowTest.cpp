/*
 * Builds a small sheet from SheetWindow and checks how it is laid out and how it closes.
 * PlainSheet hands its widgets to footerRow and setParts in its constructor, and the layout test
 * reads the resulting column back, first child by child and then by measured position. Positions
 * mean something only once the sheet is presented and allocated, so that test waits before it
 * measures. The other test attaches a sheet to a label on a stage and follows Escape through to
 * the close request.
 */
#include "Views/Shared/Sheet.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <vector>

#include "Support/Ui/Keys.h"
#include "Views/ScreenStage.h"

namespace qv {
namespace {

// The smallest sheet: a title, a body of two parts (one of them absent) and a footer row.
class PlainSheet : public SheetWindow {
public:
    explicit PlainSheet(bool withNote) : SheetWindow("Plain", 420, 360) {
        title_.set_margin(16);
        body_.set_vexpand(true);
        cancel_.set_label("Cancel");
        save_.set_label("Save");
        // The first button goes to the start of the row and the listed ones to its end, in list
        // order.
        footer_ = &footerRow(cancel_, {&other_, &save_});
        footer_->set_margin(16);
        // A null entry is a part this sheet does without: it must add no child to the column.
        setParts(title_, {withNote ? &note_ : nullptr, &body_}, *footer_);
    }

    Gtk::Label title_{"Plain"};
    Gtk::Label note_{"A note"};
    Gtk::Label body_{"Body"};
    Gtk::Button cancel_;
    Gtk::Button other_{"Other"};
    Gtk::Button save_;
    Gtk::Box* footer_ = nullptr;
};

std::vector<Gtk::Widget*> children(Gtk::Widget& parent) {
    std::vector<Gtk::Widget*> found;
    for (auto* child = parent.get_first_child(); child; child = child->get_next_sibling())
        found.push_back(child);
    return found;
}

// The widget's border box in the ancestor's coordinates.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds{};
    // An expectation does not stop the function, so if the bounds cannot be computed the failure
    // is recorded and the caller goes on with a zero rectangle.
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

double leftIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    return boundsIn(widget, ancestor).origin.x;
}

double rightIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    const graphene_rect_t bounds = boundsIn(widget, ancestor);
    return bounds.origin.x + bounds.size.width;
}

TEST(SheetWindowTest, ThePartsStandInOrderBetweenRulesAndFillTheSheet) {
    for (const bool withNote : {true, false}) {
        SCOPED_TRACE(withNote ? "with the note" : "without the note");
        auto* sheet = Gtk::make_managed<PlainSheet>(withNote);
        EXPECT_EQ(sheet->get_title(), "Plain");
        EXPECT_FALSE(sheet->get_resizable());
        EXPECT_EQ(sheet->get_child(), &sheet->column());

        const auto parts = children(sheet->column());
        const std::vector<Gtk::Widget*> body =
            withNote ? std::vector<Gtk::Widget*>{&sheet->note_, &sheet->body_}
                     : std::vector<Gtk::Widget*>{&sheet->body_};
        // Title, two rules and footer make the 4 around the body: 2 + 4 = 6 children with the
        // note, 1 + 4 = 5 without it.
        ASSERT_EQ(parts.size(), body.size() + 4);
        EXPECT_EQ(parts.front(), &sheet->title_);
        EXPECT_TRUE(dynamic_cast<Gtk::Separator*>(parts[1]));
        EXPECT_EQ(std::vector<Gtk::Widget*>(parts.begin() + 2, parts.end() - 2), body);
        EXPECT_TRUE(dynamic_cast<Gtk::Separator*>(parts[parts.size() - 2]));
        EXPECT_EQ(parts.back(), sheet->footer_);

        sheet->present();
        ASSERT_TRUE(test::spinUntil([&] { return sheet->column().get_height() > 0; }));
        test::waitForLayout(*sheet);
        Gtk::Box& column = sheet->column();
        // The header at the top, the footer at the bottom, the body taking what is left.
        EXPECT_EQ(topIn(sheet->title_, column), 16);
        // The border box leaves the margin out, so the footer's own 16 is added back to reach the
        // end of the column.
        EXPECT_EQ(bottomIn(*sheet->footer_, column) + 16, column.get_height());
        EXPECT_EQ(bottomIn(sheet->body_, column), topIn(*parts[parts.size() - 2], column));
        EXPECT_GT(sheet->body_.get_height(), column.get_height() / 2);
        // The footer row: the leading button at its start, the others in order at its end.
        Gtk::Box& row = *sheet->footer_;
        EXPECT_EQ(leftIn(sheet->cancel_, row), 0);
        EXPECT_EQ(rightIn(sheet->save_, row), row.get_width());
        // The 8 is the gap between neighbouring buttons at the end of the row.
        EXPECT_EQ(rightIn(sheet->other_, row) + 8, leftIn(sheet->save_, row));
        sheet->destroy();
    }
}

TEST(SheetWindowTest, EscapeClosesItAndAttachingMakesItModalOverTheOwnersWindow) {
    test::ScreenStage stage;
    Gtk::Label owner("Owner");
    ASSERT_TRUE(stage.show(owner, 800, 600));

    auto* sheet = Gtk::make_managed<PlainSheet>(false);
    EXPECT_FALSE(sheet->get_modal());
    sheet->attachTo(owner);
    EXPECT_TRUE(sheet->get_modal());
    EXPECT_EQ(sheet->get_transient_for(), &stage.window());
    EXPECT_TRUE(sheet->get_destroy_with_parent());
    EXPECT_TRUE(sheet->has_css_class("qv-sheet"));

    bool closing = false;
    // The second argument, false, runs this handler before GTK's default one, and returning false
    // lets the close go on instead of stopping it.
    sheet->signal_close_request().connect(
        [&] {
            closing = true;
            return false;
        },
        false);
    sheet->present();
    EXPECT_TRUE(test::pressEscape(*sheet));
    EXPECT_TRUE(closing);
}

}  // namespace
}  // namespace qv
