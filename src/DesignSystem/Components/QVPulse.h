#pragma once

#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/TransformBin.h"

namespace qv {

// Makes its content breathe (scale 1 to 1.05 and back, 0.9 s each way) while active. Turning it
// off stops at once at scale 1; under reduced motion the scale stays 1 whatever the flag.
class QVPulse : public TransformBin {
public:
    QVPulse(Gtk::Widget& content, bool active);
    ~QVPulse() override;

    void setActive(bool active);
    bool active() const { return active_; }
    bool isPulsing() const { return pulse_.isPlaying(); }

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void start();
    void stop();

    bool active_;
    Animation pulse_;
    sigc::connection reduceChanged_;
    sigc::connection destroyed_;
};

}  // namespace qv
