#pragma once

#include <gtkmm/togglebutton.h>
#include <gtkmm/widget.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

class IconLabel;

// A row of linked toggle buttons of which exactly one is on. Given less than its labelled width,
// segments that have a symbol drop their titles, which then remain as their tooltips and
// accessible names.
class SegmentedPicker : public Gtk::Widget {
public:
    struct Segment {
        std::string title;
        std::string symbol;  // empty for a text-only segment
    };

    // The natural width is at least `preferredWidth`, shared out evenly among the segments.
    explicit SegmentedPicker(std::vector<Segment> segments, int preferredWidth = 0);
    ~SegmentedPicker() override;

    std::size_t selected() const { return selected_; }
    // Changes the choice without announcing it.
    void setSelected(std::size_t index);
    // The user chose a segment.
    sigc::signal<void(std::size_t)>& signalSelected() { return selected_changed_; }

    bool isCompact() const { return compact_; }
    std::size_t size() const { return buttons_.size(); }
    Gtk::ToggleButton& button(std::size_t index) { return *buttons_[index]; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void release();
    // The width of all segments in one form: with titles, or with symbols only where possible.
    int widthOf(bool compact) const;
    void applyCompact(bool compact);

    std::vector<Segment> segments_;
    std::vector<Gtk::ToggleButton*> buttons_;
    std::vector<IconLabel*> contents_;
    int preferredWidth_;
    std::size_t selected_ = 0;
    bool compact_ = false;
    bool updating_ = false;
    sigc::signal<void(std::size_t)> selected_changed_;
    sigc::connection destroyed_;
};

}  // namespace qv
