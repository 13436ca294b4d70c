#pragma once

#include <gtkmm.h>

#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// A softly blinking bar at the end of text that is still arriving.
class StreamingCaret : public Gtk::Widget {
public:
    StreamingCaret();

    double opacity() const;
    bool animating() const { return loop_.isPlaying(); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void restart();

    double on_ = 0;
    Animation loop_;
    AppearanceObserver observer_;
};

}  // namespace qv
