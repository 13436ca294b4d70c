#pragma once

#include <gtkmm/label.h>

#include <limits>

namespace qv {

// A wrapping, selectable label of outside text whose width request is cheap. GtkLabel finds a
// wrapping text's widths by laying it out again and again (43 ms for 3,000 characters); this one
// asks for the width of one unwrapped layout when the text is short, and for its cap otherwise.
// Its height for a width is still GtkLabel's own. Text goes in as plain text only.
class WrapLabel : public Gtk::Label {
public:
    explicit WrapLabel(double maxWidth = std::numeric_limits<double>::infinity());

    void setMaxWidth(double maxWidth);
    double maxWidth() const { return maxWidth_; }

    // Texts up to this many bytes are measured; longer ones ask for the cap.
    static constexpr std::size_t kMeasuredLength = 400;
    static constexpr int kMinimumWidth = 24;

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;

private:
    double maxWidth_;
};

}  // namespace qv
