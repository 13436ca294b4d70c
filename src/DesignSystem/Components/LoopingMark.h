#pragma once

#include <gtkmm.h>

#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// A small mark that plays one endless timed loop while it is mapped and rests under reduced
// motion; a subclass draws from the loop's value.
class LoopingMark : public Gtk::Widget {
public:
    bool animating() const { return loop_.isPlaying(); }

protected:
    // `alternate` plays every other round backwards.
    LoopingMark(TimedCurve curve, bool alternate);

    // From 0 to 1 within a round; 0 at rest.
    double progress() const { return progress_; }

private:
    void restart();

    TimedCurve curve_;
    bool alternate_;
    double progress_ = 0;
    Animation loop_;
    AppearanceObserver observer_;
};

}  // namespace qv
