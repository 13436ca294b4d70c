/*
 * Runs a repeating scale animation on its content while three things hold: the active flag is set,
 * the widget is mapped and reduced motion is off. Changes to any of them end in start() or stop().
 */
#include "DesignSystem/Components/QVPulse.h"

#include "DesignSystem/Components/ReduceMotion.h"

namespace qv {

QVPulse::QVPulse(Gtk::Widget& content, bool active) : TransformBin(content), active_(active) {
    reduceChanged_ = ReduceMotion::onChanged([this] {
        if (ReduceMotion::isOn()) {
            stop();
        } else if (active_ && get_mapped()) {
            start();
        }
    });
    // The animation must not outlive the widget GTK destroys.
    destroyed_ = signal_destroy().connect([this] {
        reduceChanged_.disconnect();
        pulse_ = Animation();
    });
}

QVPulse::~QVPulse() {
    destroyed_.disconnect();
    reduceChanged_.disconnect();
}

void QVPulse::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_ && !ReduceMotion::isOn() && get_mapped()) {
        start();
    } else {
        stop();
    }
}

void QVPulse::on_map() {
    TransformBin::on_map();
    if (active_ && !ReduceMotion::isOn()) start();
}

void QVPulse::on_unmap() {
    stop();
    TransformBin::on_unmap();
}

void QVPulse::start() {
    // Keeps a running pulse from jumping back to its beginning when start() is called again.
    if (pulse_.isPlaying()) return;
    pulse_ = Animation::timed(*this, Motion::pulse, 0, true, [this](double value) {
        setScale(1 + (Motion::pulseScale - 1) * value);
    });
    pulse_.play();
}

void QVPulse::stop() {
    // Dropping the animation leaves the last scale in place, so it has to be set back to 1.
    pulse_ = Animation();
    setScale(1);
}

}  // namespace qv
