/*
 * Measures and places one page widget in one of two modes, chosen by whether a page width is set.
 * A width change swaps the card's style class and queues a resize, after which GTK measures and
 * allocates the frame again. The zoom is worked out during allocation, since it depends on the
 * size the frame is given, and goes out through the callback.
 */
#include "Views/Preview/DeviceFrame.h"

#include <algorithm>

#include "Controllers/Preview/PreviewRules.h"

namespace qv {

DeviceFrame::DeviceFrame(Gtk::Widget& page, std::function<void(double)> zoom)
    : zoomChanged_(std::move(zoom)) {
    setChild(&page);
    set_overflow(Gtk::Overflow::HIDDEN);
}

void DeviceFrame::setPageWidth(std::optional<int> width) {
    if (width == pageWidth_) return;
    pageWidth_ = width;
    if (child_ != nullptr) {
        if (width) {
            child_->add_css_class("qv-preview-device");
        } else {
            child_->remove_css_class("qv-preview-device");
        }
    }
    queue_resize();
}

void DeviceFrame::setZoom(double zoom) {
    // Allocation can run many times at one size; the exact comparison keeps the callback to real
    // changes.
    if (zoom == zoom_) return;
    zoom_ = zoom;
    if (zoomChanged_) zoomChanged_(zoom);
}

Gtk::SizeRequestMode DeviceFrame::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void DeviceFrame::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (!pageWidth_) {
        // The page takes whatever the pane gives it.
        minimum = natural = 0;
        return;
    }
    const int inner =
        orientation == Gtk::Orientation::HORIZONTAL ? *pageWidth_ : kMinimumPageHeight;
    // A page width of 390 asks for 390 + 2 * 24 = 438 across and 600 + 48 = 648 down.
    minimum = natural = inner + 2 * kMargin;
}

void DeviceFrame::size_allocate_vfunc(int width, int height, int) {
    if (child_ == nullptr) return;
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    // GTK expects a measure before each allocation, so the call is needed though its results go
    // unused.
    child_->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    if (!pageWidth_) {
        setZoom(desktopCanvas(width, height).scale);
        child_->size_allocate(Gdk::Rectangle(0, 0, width, height), -1);
        return;
    }
    setZoom(1);
    const int cardWidth = *pageWidth_;
    const int cardHeight = std::max(kMinimumPageHeight, height - 2 * kMargin);
    // A frame 1000 wide puts a 390 card at 305; at 400 wide centring gives 5, so the margin of 24
    // wins.
    const int x = std::max(kMargin, (width - cardWidth) / 2);
    child_->size_allocate(Gdk::Rectangle(x, kMargin, cardWidth, cardHeight), -1);
}

}  // namespace qv
