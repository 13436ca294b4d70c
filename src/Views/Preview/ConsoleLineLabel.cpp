/*
 * Wraps console text and answers width requests from fixed bounds or one unwrapped layout, leaving
 * only height requests to the stock label.
 */
#include "Views/Preview/ConsoleLineLabel.h"

#include <algorithm>

namespace qv {

ConsoleLineLabel::ConsoleLineLabel() {
    set_wrap(true);
    // Falls back to breaking inside a word, so a long URL still fits a narrow panel.
    set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    set_xalign(0);
}

Gtk::SizeRequestMode ConsoleLineLabel::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ConsoleLineLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                     int& natural, int& minimumBaseline,
                                     int& naturalBaseline) const {
    if (orientation == Gtk::Orientation::VERTICAL) {
        Gtk::Label::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline,
                                  naturalBaseline);
        return;
    }
    minimumBaseline = naturalBaseline = -1;
    minimum = kMinimumWidth;
    // Counts bytes, not characters, so non-ASCII text reaches the limit sooner.
    if (get_text().bytes() > static_cast<Glib::ustring::size_type>(kShortText)) {
        natural = kWidthCap;
        return;
    }
    // One unwrapped layout is cheap for a short text.
    auto layout = const_cast<ConsoleLineLabel*>(this)->create_pango_layout(get_text());
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    // One spare pixel is added before clamping: a text 250 wide asks for 251, and one 20 wide asks
    // for the minimum of 40.
    natural = std::clamp(width + 1, minimum, kWidthCap);
}

}  // namespace qv
