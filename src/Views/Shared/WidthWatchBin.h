#pragma once

#include <sigc++/signal.h>

#include "Views/Shared/Bins.h"

namespace qv {

// Reports the width it was allocated, once per change, before the next frame is drawn: screens
// that fit their layout to their width do so then, without laying out inside an allocation. The
// report comes at a priority above drawing, so running animations cannot hold it back.
class WidthWatchBin : public SingleChildBin {
public:
    WidthWatchBin();
    ~WidthWatchBin() override;

    sigc::signal<void(int)>& signalWidthChanged() { return widthChanged_; }
    int reportedWidth() const { return reportedWidth_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    sigc::signal<void(int)> widthChanged_;
    sigc::connection pending_;
    int reportedWidth_ = 0;
};

}  // namespace qv
