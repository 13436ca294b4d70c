#pragma once

#include <sigc++/signal.h>

#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// Reports its allocated size after layout, on a later turn of the main loop and only when it
// changed, so that what listens may re-lay out without doing so inside an allocation. It asks
// for no width of its own: its content lays itself out anew for the width it gets (until then
// what does not fit is clipped), so the window can always be made narrower.
class SizeWatchBin : public SingleChildBin {
public:
    SizeWatchBin();
    ~SizeWatchBin() override;

    sigc::signal<void(int, int)>& signalSizeChanged() { return sizeChanged_; }
    int reportedWidth() const { return reportedWidth_; }
    int reportedHeight() const { return reportedHeight_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    sigc::signal<void(int, int)> sizeChanged_;
    sigc::connection pending_;
    int reportedWidth_ = 0;
    int reportedHeight_ = 0;
};

// Asks for no width of its own, so that the layout can give it less than its child wants; what
// does not fit is clipped. A width request is both its least and its most width.
class ClipBin : public SingleChildBin {
public:
    ClipBin();

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
};

}  // namespace qv
