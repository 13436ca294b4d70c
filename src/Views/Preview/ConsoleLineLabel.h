#pragma once

#include <gtkmm/label.h>

namespace qv {

// A console line: a wrapping label that is cheap to size in rows of a long list. A stock wrapping
// label shapes its whole text several times to find its widths (about 40 ms for 3,000 characters);
// this one asks for a small fixed minimum and, for long texts, the cap as its natural width without
// shaping, so only the height for the width it is given costs one layout.
class ConsoleLineLabel : public Gtk::Label {
public:
    ConsoleLineLabel();

    static constexpr int kMinimumWidth = 40;
    // Texts longer than this fill whatever width they get.
    static constexpr int kShortText = 160;
    static constexpr int kWidthCap = 4000;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
};

}  // namespace qv
