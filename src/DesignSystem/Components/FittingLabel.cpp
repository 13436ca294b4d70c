/*
 * Fits text to the allocated width by measuring it at full size and scaling the font down. An
 * allocation at a new width schedules one idle callback, which measures and applies the scale;
 * setText forces the same round again.
 */
#include "DesignSystem/Components/FittingLabel.h"

#include <algorithm>

namespace qv {

FittingLabel::FittingLabel(double fullSize, double minimumScale)
    : fullSize_(fullSize), minimumScale_(minimumScale) {
    set_use_markup(false);
    set_single_line_mode(true);
    set_ellipsize(Pango::EllipsizeMode::END);
    set_xalign(0);
}

// The idle callback captures `this`, so it must not outlive the label.
FittingLabel::~FittingLabel() { pending_.disconnect(); }

void FittingLabel::setText(const Glib::ustring& text) {
    set_text(text);
    // No real width equals -1, so the next allocation refits even at the same width.
    fittedWidth_ = -1;
    queue_allocate();
}

void FittingLabel::size_allocate_vfunc(int width, int height, int baseline) {
    Gtk::Label::size_allocate_vfunc(width, height, baseline);
    // Changing the font brings another allocation; at an unchanged width it stops here instead of
    // looping.
    if (width == fittedWidth_ || pending_.connected()) return;
    // Changing the font inside an allocation would re-enter layout; fit on the next idle.
    pending_ = Glib::signal_idle().connect([this] {
        fit();
        return false;
    });
}

void FittingLabel::fit() {
    const int available = get_width();
    fittedWidth_ = available;
    if (available <= 0) return;
    // Measure at full scale with the same font the label draws with.
    auto layout = create_pango_layout(get_text());
    auto font = get_pango_context()->get_font_description();
    font.set_absolute_size(fullSize_ * PANGO_SCALE);
    layout->set_font_description(font);
    int textWidth = 0;
    int textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    // Text 200 wide in 150 wants 0.75; with a minimum of 0.8 it gets 0.8, and the ellipsis takes
    // the rest.
    const double wanted = textWidth > available ? double(available) / textWidth : 1.0;
    applyScale(std::clamp(wanted, minimumScale_, 1.0));
}

void FittingLabel::applyScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    Pango::AttrList attributes;
    auto size = Pango::Attribute::create_attr_size_absolute(
        static_cast<int>(fullSize_ * scale * PANGO_SCALE));
    attributes.insert(size);
    set_attributes(attributes);
}

}  // namespace qv
