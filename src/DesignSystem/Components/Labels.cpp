#include "DesignSystem/Components/Labels.h"

namespace qv {

Gtk::Label& label(const std::string& text, const LabelStyle& style) {
    auto* out = Gtk::make_managed<Gtk::Label>();
    out->set_use_markup(false);
    out->set_text(text);
    if (style.xalign) out->set_xalign(*style.xalign);
    if (style.wrap) {
        out->set_wrap(true);
        out->set_wrap_mode(*style.wrap);
    }
    if (style.justify) out->set_justify(*style.justify);
    if (style.hexpand) out->set_hexpand(true);
    for (const char* name : style.classes) out->add_css_class(name);
    if (style.font) Typography::apply(*out, style.font->size, style.font->weight);
    return *out;
}

Gtk::Label& textLabel(const std::string& text, std::initializer_list<const char*> classes,
                      Pango::WrapMode wrap) {
    return label(text, {.classes = classes, .wrap = wrap, .xalign = 0});
}

}  // namespace qv
