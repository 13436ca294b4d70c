/*
 * Builds a managed label, owned by the container it is added to; markup characters in the text
 * show as written.
 */
#include "Views/Shared/Labels.h"

namespace qv {

Gtk::Label& textLabel(const std::string& text, std::initializer_list<const char*> classes,
                      Pango::WrapMode wrap) {
    auto* out = Gtk::make_managed<Gtk::Label>();
    out->set_text(text);
    out->set_xalign(0);
    out->set_wrap(true);
    out->set_wrap_mode(wrap);
    for (const char* name : classes) out->add_css_class(name);
    return *out;
}

}  // namespace qv
