/*
 * Runs a timed loop only while the widget is mapped and motion is not reduced. Mapping and the
 * observer both go through restart, which begins again from rest; unmapping drops the loop.
 */
#include "DesignSystem/Components/LoopingMark.h"

namespace qv {

LoopingMark::LoopingMark(TimedCurve curve, bool alternate)
    : curve_(curve), alternate_(alternate), observer_([this] {
          restart();
          queue_draw();
      }) {
    set_can_target(false);
    signal_map().connect(sigc::mem_fun(*this, &LoopingMark::restart));
    signal_unmap().connect([this] { loop_ = Animation{}; });
}

void LoopingMark::restart() {
    loop_ = Animation{};
    progress_ = 0;
    // The observer may call while unmapped; the old loop is already gone, so returning here leaves
    // the mark at rest.
    if (!get_mapped() || drawing::reduceMotion()) return;
    loop_ = Animation::timed(*this, curve_, 0, alternate_, [this](double v) {
        progress_ = v;
        queue_draw();
    });
    loop_.play();
}

}  // namespace qv
