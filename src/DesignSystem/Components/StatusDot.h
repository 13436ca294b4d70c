#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "DesignSystem/Components/DrawingSupport.h"

namespace qv {

// A live dot. Pulse selects a halo ring and a stronger glow; the dot itself never animates.
class StatusDot : public Gtk::Widget {
public:
    StatusDot(AdaptiveColor color, bool pulse, double size, std::optional<std::string> label);

    void setPulse(bool pulse);
    bool pulse() const { return pulse_; }
    double glowRadius() const { return pulse_ ? 4 : 1; }
    double ringWidth() const { return pulse_ ? 3 : 0; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    AdaptiveColor color_;
    bool pulse_;
    double size_;
    AppearanceObserver observer_;
};

}  // namespace qv
