#pragma once

#include "Views/Shared/Bins.h"

namespace qv {

// Holds one child at a fixed width-to-height ratio: its natural height is what its width asks
// for (never less than the child's minimum). GtkAspectFrame only fits the ratio into whatever
// height it is given.
class RatioBin : public SingleChildBin {
public:
    explicit RatioBin(double ratio);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;

private:
    double ratio_;
};

}  // namespace qv
