#pragma once

#include <gtkmm/box.h>

#include <vector>

namespace qv {

// The still placeholder of the history while its first load runs: eight rows of grey shapes.
class HistorySkeleton : public Gtk::Box {
public:
    HistorySkeleton();

    static constexpr int kRows = 8;
    // The width of each row's first bar: 220, 237, ... 339.
    static int firstBarWidth(int index) { return 220 + 17 * index; }
    std::vector<int> shownFirstBarWidths() const { return widths_; }

private:
    std::vector<int> widths_;
};

}  // namespace qv
