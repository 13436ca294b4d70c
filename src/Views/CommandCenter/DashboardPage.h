#pragma once

#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// The dashboard's page inside its scroller: lays its content out with the padding its own width
// calls for, on both sides, and a fixed margin above and below. The padding is applied while
// laying out, so a resize never needs a second pass.
class DashboardPage : public SingleChildBin {
public:
    static constexpr int kVerticalPadding = 20;

    explicit DashboardPage(Gtk::Widget& content);

    // The horizontal padding of the latest layout.
    int padding() const { return padding_; }
    // The width of the latest layout.
    int measuredWidth() const { return width_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int padding_ = 20;
    int width_ = 0;
};

}  // namespace qv
