#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <limits>

namespace qv {

// Lays out up to three children in a row: fixed-size pieces before and after one flexible piece
// whose height depends on its width (wrapping text). A horizontal Gtk::Box measures such a row
// by searching widths, laying the text out a dozen times; this hands the flexible piece its
// width and asks its height once. The children are owned by the caller or managed by GTK.
class RowLayout : public Gtk::Widget {
public:
    struct Options {
        double spacing = 0;
        // The widest the flexible piece may be.
        double mainCap = std::numeric_limits<double>::infinity();
        // The flexible piece takes all the width the row has (up to the cap), else its natural.
        bool fill = true;
        // The group sits at the trailing edge instead of the leading one.
        bool endAligned = false;
        // Fixed pieces are centred on the flexible one instead of sitting at the top.
        bool centreSides = false;
    };

    RowLayout(Gtk::Widget* leading, Gtk::Widget& main, Gtk::Widget* trailing, Options options);
    ~RowLayout() override;

    void setMainCap(double cap);
    double mainCap() const { return options_.mainCap; }
    // The width the flexible piece got at the last allocation.
    int mainWidth() const { return mainWidth_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Widths {
        int leading = 0;
        int main = 0;
        int trailing = 0;
        int mainX = 0;
    };
    Widths widthsFor(int width) const;
    int sideWidth(Gtk::Widget* side) const;
    void release();

    Gtk::Widget* leading_;
    Gtk::Widget* main_;
    Gtk::Widget* trailing_;
    Options options_;
    int mainWidth_ = 0;
    sigc::connection destroyed_;
};

}  // namespace qv
