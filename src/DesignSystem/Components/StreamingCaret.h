#pragma once

#include <gtkmm.h>

#include "DesignSystem/Components/LoopingMark.h"

namespace qv {

// A softly blinking bar at the end of text that is still arriving.
class StreamingCaret : public LoopingMark {
public:
    StreamingCaret();

    double opacity() const;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
};

}  // namespace qv
