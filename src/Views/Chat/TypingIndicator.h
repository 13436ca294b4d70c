#pragma once

#include <gtkmm/box.h>
#include <gtkmm/widget.h>

#include <memory>
#include <optional>
#include <string>

#include "DesignSystem/Components/Animation.h"

namespace qv {

class ProviderAvatar;

// Three dots whose opacities follow a phase: 0.4 + 0.6 |sin(0.6 i + phase)| for dot i.
class TypingDots : public Gtk::Widget {
public:
    TypingDots();
    double phase() const { return phase_; }
    void setPhase(double phase);
    static double dotOpacity(int index, double phase);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double phase_ = 0;
};

// The avatar with its thinking ring beside three breathing dots, standing in for an answer that
// has not started to stream.
class TypingIndicator : public Gtk::Box {
public:
    explicit TypingIndicator(std::optional<std::string> providerID);
    ~TypingIndicator() override;

    TypingDots& dots() { return dots_; }
    bool animating() const { return loop_.isPlaying(); }

private:
    void start();

    std::unique_ptr<ProviderAvatar> avatar_;
    Gtk::Box bubble_{Gtk::Orientation::HORIZONTAL};
    TypingDots dots_;
    Animation loop_;
};

}  // namespace qv
