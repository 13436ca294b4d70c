#include "Views/Preview/SegmentedPicker.h"

#include <algorithm>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "Views/Preview/IconLabel.h"

namespace qv {

SegmentedPicker::SegmentedPicker(std::vector<Segment> segments, int preferredWidth)
    : segments_(std::move(segments)), preferredWidth_(preferredWidth) {
    a11y::layoutOnly(*this);
    add_css_class("linked");
    add_css_class("qv-segmented-picker");
    Gtk::ToggleButton* first = nullptr;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>();
        auto* content = Gtk::make_managed<IconLabel>(segments_[i].symbol, segments_[i].title, 14);
        content->set_halign(Gtk::Align::CENTER);
        button->set_child(*content);
        a11y::setLabel(*button, segments_[i].title);
        if (first == nullptr) {
            first = button;
        } else {
            button->set_group(*first);
        }
        button->set_active(i == 0);
        button->signal_toggled().connect([this, i, button] {
            if (updating_ || !button->get_active()) return;
            selected_ = i;
            selected_changed_.emit(i);
        });
        button->set_parent(*this);
        buttons_.push_back(button);
        contents_.push_back(content);
    }
    destroyed_ = signal_destroy().connect([this] { release(); });
}

SegmentedPicker::~SegmentedPicker() {
    destroyed_.disconnect();
    release();
}

void SegmentedPicker::release() {
    for (Gtk::ToggleButton* button : buttons_) {
        if (button->get_parent() != nullptr) button->unparent();
    }
    buttons_.clear();
    contents_.clear();
}

void SegmentedPicker::setSelected(std::size_t index) {
    if (index >= buttons_.size()) return;
    selected_ = index;
    updating_ = true;
    buttons_[index]->set_active(true);
    updating_ = false;
}

int SegmentedPicker::widthOf(bool compact) const {
    int total = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        buttons_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
        int contentMin = 0, contentNat = 0;
        contents_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, contentMin, contentNat, b1, b2);
        // The button's own padding and border, plus the content in the asked-for form.
        int content = contents_[i]->labelledWidth();
        if (compact && !segments_[i].symbol.empty()) {
            int imageMin = 0, imageNat = 0;
            contents_[i]->image().measure(Gtk::Orientation::HORIZONTAL, -1, imageMin, imageNat, b1,
                                          b2);
            content = imageNat;
        }
        total += nat - contentNat + content;
    }
    return total;
}

void SegmentedPicker::applyCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    for (std::size_t i = 0; i < contents_.size(); ++i) {
        contents_[i]->setCompact(compact);
        buttons_[i]->set_tooltip_text(compact ? segments_[i].title : std::string());
    }
}

void SegmentedPicker::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                    int& natural, int& minimumBaseline,
                                    int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = widthOf(true);
        natural = std::max(widthOf(false), preferredWidth_);
        return;
    }
    minimum = natural = 0;
    for (const Gtk::ToggleButton* button : buttons_) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        button->measure(orientation, forSize, min, nat, b1, b2);
        minimum = std::max(minimum, min);
        natural = std::max(natural, nat);
    }
}

void SegmentedPicker::size_allocate_vfunc(int width, int height, int) {
    applyCompact(width < widthOf(false));
    std::vector<int> widths;
    int used = 0;
    for (Gtk::ToggleButton* button : buttons_) {
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        button->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
        widths.push_back(nat);
        used += nat;
    }
    // Room beyond the natural widths is shared evenly, as in a fixed-width segmented control.
    const int extra = buttons_.empty() ? 0 : std::max(0, width - used);
    int x = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        int w = widths[i] + static_cast<int>(extra / buttons_.size());
        if (i + 1 == buttons_.size()) w = std::max(0, width - x);
        buttons_[i]->size_allocate(Gdk::Rectangle(x, 0, w, height), -1);
        x += w;
    }
}

}  // namespace qv
