/*
 * Hides its content on construction and plays a single entrance when first mapped. on_map() either
 * shows the content at once under reduced motion or starts a spring, directly or from a one-shot
 * timer, whose values go through applyProgress(). Destroying the widget cancels both timer and
 * spring.
 */
#include "DesignSystem/Components/QVAppear.h"

#include <glibmm/main.h>
#include <gtkmm/object.h>

#include <algorithm>
#include <cmath>

#include "DesignSystem/Components/ReduceMotion.h"

namespace qv {

QVAppear::QVAppear(Gtk::Widget& content, double delay) : TransformBin(content), delay_(delay) {
    applyHidden();
    // The timer and the animation must not outlive the widget GTK destroys.
    destroyed_ = signal_destroy().connect([this] {
        delayTimer_.disconnect();
        entrance_ = Animation();
    });
}

QVAppear::~QVAppear() {
    destroyed_.disconnect();
    delayTimer_.disconnect();
}

void QVAppear::applyHidden() {
    set_opacity(0);
    bool reduce = ReduceMotion::isOn();
    setScale(reduce ? 1 : Motion::appearScale);
    setOffset(0, reduce ? 0 : Motion::appearOffsetY);
}

void QVAppear::applyProgress(double progress) {
    // The spring may overshoot; the opacity cannot.
    set_opacity(std::clamp(progress, 0.0, 1.0));
    // Unclamped, so an overshoot shows as movement: at progress 1.1 the content is slightly larger
    // than 1 and a little above its resting place.
    setScale(Motion::appearScale + (1 - Motion::appearScale) * progress);
    setOffset(0, Motion::appearOffsetY * (1 - progress));
}

void QVAppear::on_map() {
    TransformBin::on_map();
    // Later maps leave the content as it is, even if it was unmapped halfway through the entrance.
    if (started_) return;
    started_ = true;
    shown_ = true;
    if (ReduceMotion::isOn()) {
        // Still form: fully there from the first frame, no scale, no shift.
        set_opacity(1);
        setScale(1);
        setOffset(0, 0);
        return;
    }
    // Repeated because reduced motion may have been on at construction, which would have left
    // scale and offset at their resting values.
    applyHidden();
    auto start = [this] {
        entrance_ = Animation::spring(*this, 0, 1, Motion::appear,
                                      [this](double value) { applyProgress(value); });
        entrance_.play();
    };
    if (delay_ > 0) {
        auto ms = static_cast<unsigned>(std::lround(delay_ * 1000));
        delayTimer_ = Glib::signal_timeout().connect(
            [start] {
                start();
                return false;
            },
            ms);
    } else {
        start();
    }
}

QVAppear* qvAppear(Gtk::Widget& content, double delay) {
    return Gtk::make_managed<QVAppear>(content, delay);
}

}  // namespace qv
