#pragma once

#include <gtkmm.h>

#include <optional>

#include "DesignSystem/Components/ActivitySweep.h"
#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// Outlines a pane: a quiet border (with a focus halo) at rest, and a turning gradient sweep while
// the agent is busy. The two cross-fade. The pane keeps 3 points around it for the halo.
class ActivityBorder : public SingleChildBin {
public:
    // The content is owned by the caller or managed by GTK; the border only lays it out, and lets
    // go of it when either of the two is destroyed.
    ActivityBorder(Gtk::Widget& content, double cornerRadius);
    ~ActivityBorder() override;

    void setActive(bool active);
    void setFocused(bool focused);
    bool active() const { return active_; }
    bool focused() const { return focused_; }
    // 0 shows the resting border, 1 the sweep; in between while they cross-fade.
    double sweepAmount() const { return amount_; }
    bool sweeping() const { return tick_ != 0; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    static gboolean onTick(GtkWidget*, GdkFrameClock*, gpointer self);
    void updateTicking();

    double cornerRadius_;
    bool active_ = false;
    bool focused_ = false;
    double amount_ = 0;
    guint tick_ = 0;
    Animation fade_;
    std::optional<ActivitySweep> sweep_;
    AppearanceObserver observer_;
};

}  // namespace qv
