/*
 * Passes the stored scale and offset to the child as a transform when space is allocated. The
 * setters skip unchanged values and queue an allocation rather than a resize, because neither
 * value affects measuring.
 */
#include "DesignSystem/Components/TransformBin.h"

#include <gtk/gtk.h>

namespace qv {

TransformBin::TransformBin(Gtk::Widget& child) { setChild(&child); }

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
        // Each call applies inside the ones before it, so a point is moved back by half the size,
        // scaled, then moved to the shifted centre. At width 100, scale 0.5 and x offset 10, the
        // child's edges 0 and 100 land at 35 and 85.
        transform = gsk_transform_translate(nullptr, &centre);
        transform =
            gsk_transform_scale(transform, static_cast<float>(scale_), static_cast<float>(scale_));
        transform = gsk_transform_translate(transform, &back);
    }
    // gtk_widget_allocate takes the transform (transfer full).
    gtk_widget_allocate(child_->gobj(), width, height, baseline, transform);
}

}  // namespace qv
