#pragma once

#include "Views/Shared/Bins.h"

namespace qv {

// A side column of its own width: it asks for `minimum` and `natural` whatever its child
// wants, never takes more than `maximum`, and does not pass a child's horizontal expand on to
// its parent (a wrapping label inside would otherwise pull the column to half the window).
class ColumnWidthBin : public SingleChildBin {
public:
    ColumnWidthBin(int minimum, int natural, int maximum);

    // All three at once; a fixed column gives the same width thrice.
    void setWidths(int minimum, int natural, int maximum);
    int maximumWidth() const { return maximum_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int minimum_ = -1;
    int natural_ = -1;
    int maximum_ = -1;
};

}  // namespace qv
