#pragma once

#include <gtkmm.h>

#include <numbers>
#include <optional>
#include <string>

#include "DesignSystem/AgentIndicatorRules.h"
#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/LoopingMark.h"
#include "Models/AgentState.h"

namespace qv {

// A ring that grows out of the avatar's badge while fading, over and over; still and faint under
// reduced motion. Drawn in its parent's square.
class BreathingRing : public LoopingMark {
public:
    explicit BreathingRing(AdaptiveColor tint);

    double scale() const;
    double opacity() const;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    AdaptiveColor tint_;
};

// A dot circling the avatar once every 1.4 s; resting at the top under reduced motion.
class OrbitDot : public LoopingMark {
public:
    OrbitDot(AdaptiveColor tint, double size);

    double diameter() const { return AgentIndicatorMetrics::orbitDotDiameter(size_); }
    // Clockwise from the top, in radians.
    double angle() const { return 2 * std::numbers::pi * progress(); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    AdaptiveColor tint_;
    double size_;
};

// The assistant's round badge with the serving provider's mark and a ring that shows what the
// agent is doing.
class QVPulse;

class ProviderAvatar : public Gtk::Widget {
public:
    ProviderAvatar(double size, std::optional<std::string> providerID, bool active,
                   AgentState state);
    ~ProviderAvatar() override;

    void setState(AgentState state);
    void setActive(bool active);
    const ProviderAvatarLayers& layers() const { return layers_; }
    bool pulsing() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    class StillRing;
    class Badge;
    void rebuild();
    void releaseLayers();

    double size_;
    std::optional<std::string> providerID_;
    bool active_;
    AgentState state_;
    ProviderAvatarLayers layers_;
    std::unique_ptr<Gtk::Widget> ring_;
    Animation ringFade_;
    std::unique_ptr<OrbitDot> orbit_;
    std::unique_ptr<Badge> badge_;
    // Declared after the badge it holds, so it goes first.
    std::unique_ptr<QVPulse> pulse_;
    sigc::connection destroyed_;
};

}  // namespace qv
