#pragma once

#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// Holds one child and draws it scaled about its centre and shifted, without changing the space it
// takes in the layout. Opacity is the widget's own.
class TransformBin : public SingleChildBin {
public:
    TransformBin() = default;
    explicit TransformBin(Gtk::Widget& child);

    void setScale(double scale);
    double scale() const { return scale_; }
    void setOffset(double x, double y);
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
};

}  // namespace qv
