/*
 * Draws a 2 by 13 bar in the accent colour, its opacity taken from the looping progress or held at
 * 0.7 under reduced motion.
 */
#include "DesignSystem/Components/StreamingCaret.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"

namespace qv {

StreamingCaret::StreamingCaret() : LoopingMark(TimedCurve{curves::kEaseInOut, 0.6}, true) {
    set_size_request(2, 13);
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::END);
    a11y::decorative(*this);
}

double StreamingCaret::opacity() const {
    // Progress 0 gives 0.15, 0.5 gives 0.575 and 1 gives full opacity.
    return drawing::reduceMotion() ? 0.7 : 0.15 + 0.85 * progress();
}

void StreamingCaret::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    drawing::fillRounded(snapshot->gobj(), {0, 0, 2, 13}, 1,
                         Theme::resolve(Theme::accent, drawing::currentAppearance()), opacity());
}

}  // namespace qv
