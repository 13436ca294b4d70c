/*
 * Answers width requests from one unwrapped layout or from the cap, and leaves height requests to
 * Gtk::Label. A new cap queues a resize, since it changes what measuring returns.
 */
#include "DesignSystem/Components/WrapLabel.h"

#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

namespace qv {

WrapLabel::WrapLabel(double maxWidth) : maxWidth_(maxWidth) {
    set_wrap(true);
    set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    set_xalign(0);
    set_selectable(true);
    set_use_markup(false);
}

void WrapLabel::setMaxWidth(double maxWidth) {
    if (maxWidth == maxWidth_) return;
    maxWidth_ = maxWidth;
    queue_resize();
}

void WrapLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
    if (orientation == Gtk::Orientation::VERTICAL) {
        Gtk::Label::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                  naturalBaseline);
        return;
    }
    minimumBaseline = naturalBaseline = -1;
    // A negative cap becomes 0 and a fraction is dropped. With no finite cap, a quarter of the int
    // range stands in, which leaves room for sums.
    const int cap = std::isfinite(maxWidth_)
                        ? static_cast<int>(std::floor(std::max(0.0, maxWidth_)))
                        : std::numeric_limits<int>::max() / 4;
    const Glib::ustring text = get_text();
    int width = cap;
    if (text.bytes() <= kMeasuredLength || !std::isfinite(maxWidth_)) {
        // One layout without wrapping: the widest line of the text.
        Glib::RefPtr<Pango::Layout> layout =
            const_cast<WrapLabel*>(this)->create_pango_layout(text);
        if (Pango::AttrList attributes = get_attributes(); attributes) {
            layout->set_attributes(attributes);
        }
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        // With a cap of 100, a text 80 pixels wide asks for 81 and one of 120 asks for 100.
        width = std::min(cap, w + 1);
    }
    natural = width;
    // The minimum must not exceed the natural width, so a text narrower than kMinimumWidth lowers
    // both.
    minimum = std::min(kMinimumWidth, width);
}

}  // namespace qv
