#pragma once

#include <functional>
#include <optional>

#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// Lays the preview page out for a preset. Without a page width (the desktop preset) the page
// fills the frame and is zoomed out below the desktop width, so a narrow pane shows the desktop
// layout shrunk; with one, the page is a card of that width, at least 600 high, with a margin
// all round, centred, for a scrolled window around the frame to scroll.
class DeviceFrame : public SingleChildBin {
public:
    // `zoom` is told the page zoom whenever it changes.
    DeviceFrame(Gtk::Widget& page, std::function<void(double)> zoom);

    void setPageWidth(std::optional<int> width);
    std::optional<int> pageWidth() const { return pageWidth_; }
    double zoom() const { return zoom_; }

    static constexpr int kMargin = 24;
    static constexpr int kMinimumPageHeight = 600;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void setZoom(double zoom);

    std::function<void(double)> zoomChanged_;
    std::optional<int> pageWidth_;
    double zoom_ = 1;
};

}  // namespace qv
