/*
 * Checks how the preview's frame and control bar react to the width they get, in windows of exact
 * size. The device frame either zooms a desktop page out or keeps a preset width and lets its
 * scroller take the rest, and it reports the zoom through a callback. The control bar gives up
 * space in a fixed order. Resizing the window settles the layout, so checks can follow directly.
 */
#include <gtest/gtest.h>

#include "Views/Preview/DeviceFrame.h"
#include "Views/Preview/PreviewControlBar.h"
#include "Views/Preview/PreviewViewKit.h"
#include "Views/Preview/SegmentedPicker.h"

namespace qv {
namespace {

using test::SizedWindow;

TEST(DeviceFrame, NarrowDesktopPanesZoomTheDesktopLayoutOut) {
    struct Case {
        int width, height;
        double zoom;
    };
    // The zoom is the pane's width over 900, never above 1: 450 gives 0.5, while 1200 stays at 1.
    for (const Case& c :
         {Case{600, 400, 600.0 / 900.0}, Case{1200, 700, 1.0}, Case{450, 300, 0.5}}) {
        SCOPED_TRACE(c.width);
        SizedWindow window(c.width, c.height);
        auto* page = Gtk::make_managed<Gtk::Box>();
        double zoom = 1;
        auto* frame = Gtk::make_managed<DeviceFrame>(*page, [&zoom](double z) { zoom = z; });
        window.show(*frame);
        EXPECT_DOUBLE_EQ(zoom, c.zoom);
        // The page fills the pane; the zoom, not the allocation, makes it 900 wide inside.
        EXPECT_EQ(page->get_width(), c.width);
        EXPECT_EQ(page->get_height(), c.height);
    }
}

TEST(DeviceFrame, FixedPresetsScrollRatherThanShrink) {
    SizedWindow window(700, 500);
    auto* page = Gtk::make_managed<Gtk::Box>();
    double zoom = 1;
    auto* frame = Gtk::make_managed<DeviceFrame>(*page, [&zoom](double z) { zoom = z; });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With scrolling off in both directions the frame is held to the pane's 700, so it has to zoom
    // out.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
    scroller->set_child(*frame);
    window.show(*scroller);
    EXPECT_DOUBLE_EQ(zoom, 700.0 / 900.0);

    // A fixed preset shows the page at its own size again.
    scroller->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::AUTOMATIC);
    frame->setPageWidth(768);
    SizedWindow::settle();
    EXPECT_EQ(zoom, 1);
    EXPECT_EQ(page->get_width(), 768) << "the card never narrows below the preset";
    EXPECT_GE(page->get_height(), DeviceFrame::kMinimumPageHeight);
    const auto h = scroller->get_hadjustment();
    // The scrolled width is the page plus one margin on each side.
    EXPECT_EQ(h->get_upper(), 768 + 2 * DeviceFrame::kMargin);
    EXPECT_LT(h->get_page_size(), h->get_upper()) << "a 700-wide pane scrolls sideways";

    // Mobile in a wide pane: centred, no sideways scrolling.
    frame->setPageWidth(390);
    window.resize(1000, 800);
    EXPECT_EQ(page->get_width(), 390);
    const graphene_rect_t card = test::boundsIn(*page, *frame);
    // Half the space left over may not be a whole pixel, hence the tolerance of 1.
    EXPECT_NEAR(card.origin.x, (frame->get_width() - 390) / 2.0, 1);
    EXPECT_EQ(card.origin.y, DeviceFrame::kMargin);
}

TEST(PreviewControlBar, PickerDropsItsTitlesThenThePillGoes) {
    auto* bar = Gtk::make_managed<PreviewControlBar>();
    bar->address().set_text("https://a-rather-long-address.example/with/a/path");
    SizedWindow window(1400, 80);
    window.show(*bar);
    SegmentedPicker& picker = bar->devicePicker();
    EXPECT_FALSE(picker.isCompact());
    EXPECT_TRUE(bar->showsPill());
    // The labelled picker is wider than the 190 points a fixed picker would get.
    EXPECT_GT(picker.get_width(), 190);
    EXPECT_TRUE(picker.button(0).get_tooltip_text().empty());

    int min = 0, natural = 0, b1 = -1, b2 = -1;
    // Measured while the picker still has its titles. The two results give the widths at which
    // each step must have happened, whatever the font.
    bar->measure(Gtk::Orientation::HORIZONTAL, -1, min, natural, b1, b2);
    window.resize(natural - 30, 80);
    EXPECT_TRUE(picker.isCompact());
    EXPECT_TRUE(bar->showsPill()) << "the picker gives way first";
    // The tooltip replaces the title that is no longer drawn; with titles showing it was empty.
    EXPECT_EQ(picker.button(1).get_tooltip_text(), "Tablet");
    EXPECT_LT(picker.get_width(), 190);

    // Just above the minimum, where dropping the titles is no longer enough and the pill has to go
    // too.
    window.resize(min + 2, 80);
    EXPECT_TRUE(picker.isCompact());
    EXPECT_FALSE(bar->showsPill());
    // Everything else still fits, side by side.
    const graphene_rect_t last = test::boundsIn(bar->action(PreviewControlBar::Inspector), *bar);
    EXPECT_LE(last.origin.x + last.size.width, bar->get_width());
}

}  // namespace
}  // namespace qv
