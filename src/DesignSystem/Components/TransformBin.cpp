#include "DesignSystem/Components/TransformBin.h"

#include <gtk/gtk.h>

namespace qv {

TransformBin::TransformBin() {
    // GTK finalizes a widget it destroys before gtkmm deletes this object, so the child must go
    // when the widget is destroyed, not only in the destructor.
    destroyed_ = signal_destroy().connect([this] { setChild(nullptr); });
}

TransformBin::TransformBin(Gtk::Widget& child) : TransformBin() { setChild(&child); }

TransformBin::~TransformBin() {
    destroyed_.disconnect();
    setChild(nullptr);
}

void TransformBin::setChild(Gtk::Widget* child) {
    if (child_ == child) return;
    if (child_) child_->unparent();
    child_ = child;
    if (child_) child_->set_parent(*this);
}

void TransformBin::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    queue_allocate();
}

void TransformBin::setOffset(double x, double y) {
    if (x == offsetX_ && y == offsetY_) return;
    offsetX_ = x;
    offsetY_ = y;
    queue_allocate();
}

Gtk::SizeRequestMode TransformBin::get_request_mode_vfunc() const {
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TransformBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                 int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (child_ && child_->get_visible()) {
        child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
}

void TransformBin::size_allocate_vfunc(int width, int height, int baseline) {
    if (!child_ || !child_->get_visible()) return;
    GskTransform* transform = nullptr;
    if (scale_ != 1 || offsetX_ != 0 || offsetY_ != 0) {
        graphene_point_t centre;
        graphene_point_init(&centre, static_cast<float>(width / 2.0 + offsetX_),
                            static_cast<float>(height / 2.0 + offsetY_));
        graphene_point_t back;
        graphene_point_init(&back, static_cast<float>(-width / 2.0),
                            static_cast<float>(-height / 2.0));
        transform = gsk_transform_translate(nullptr, &centre);
        transform =
            gsk_transform_scale(transform, static_cast<float>(scale_), static_cast<float>(scale_));
        transform = gsk_transform_translate(transform, &back);
    }
    // gtk_widget_allocate takes the transform (transfer full).
    gtk_widget_allocate(child_->gobj(), width, height, baseline, transform);
}

}  // namespace qv
