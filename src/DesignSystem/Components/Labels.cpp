/*
 * Creates labels from a style description, calling a setter only for what the style sets. The
 * running-text variant goes through the same function with its own preset.
 */
#include "DesignSystem/Components/Labels.h"

namespace qv {

Gtk::Label& label(const std::string& text, const LabelStyle& style) {
    // Managed, so the container it is added to owns it; the reference lasts only as long as the
    // widget.
    auto* out = Gtk::make_managed<Gtk::Label>();
    out->set_use_markup(false);
    out->set_text(text);
    // Tests whether a value is present, so an xalign of 0 still applies.
    if (style.xalign) out->set_xalign(*style.xalign);
    if (style.wrap) {
        out->set_wrap(true);
        out->set_wrap_mode(*style.wrap);
    }
    if (style.justify) out->set_justify(*style.justify);
    if (style.ellipsize) out->set_ellipsize(*style.ellipsize);
    if (style.lines) out->set_lines(*style.lines);
    if (style.singleLine) out->set_single_line_mode(true);
    if (style.widthChars) out->set_width_chars(*style.widthChars);
    if (style.maxWidthChars) out->set_max_width_chars(*style.maxWidthChars);
    if (style.hexpand) out->set_hexpand(true);
    for (const char* name : style.classes) out->add_css_class(name);
    return *out;
}

Gtk::Label& textLabel(const std::string& text, std::initializer_list<const char*> classes,
                      Pango::WrapMode wrap) {
    return label(text, {.classes = classes, .wrap = wrap, .xalign = 0});
}

}  // namespace qv
