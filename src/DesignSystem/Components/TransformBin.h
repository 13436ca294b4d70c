#pragma once

#include <gtkmm/widget.h>

namespace qv {

// Holds one child and draws it scaled about its centre and shifted, without changing the space it
// takes in the layout. Opacity is the widget's own.
class TransformBin : public Gtk::Widget {
public:
    TransformBin();
    explicit TransformBin(Gtk::Widget& child);
    ~TransformBin() override;

    void setChild(Gtk::Widget* child);
    Gtk::Widget* child() { return child_; }

    void setScale(double scale);
    double scale() const { return scale_; }
    void setOffset(double x, double y);
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget* child_ = nullptr;
    double scale_ = 1;
    double offsetX_ = 0;
    double offsetY_ = 0;
    sigc::connection destroyed_;
};

}  // namespace qv
