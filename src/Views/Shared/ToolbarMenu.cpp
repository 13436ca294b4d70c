/*
 * Builds a menu button from an optional icon, the current value and a chevron, with the title kept
 * for the tooltip and the accessible label. The constructor finishes through setValue, which keeps
 * stored value, visible text and accessible label in step.
 */
#include "Views/Shared/ToolbarMenu.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

ToolbarMenu::ToolbarMenu(std::string title, std::string value,
                         std::optional<std::string> systemImage)
    : title_(std::move(title)) {
    add_css_class("qv-toolbar-menu");
    set_always_show_arrow(false);
    set_hexpand(false);
    set_valign(Gtk::Align::CENTER);
    if (systemImage) {
        Gtk::Image* image = SymbolIcon::image(*systemImage, 13);
        image->add_css_class("qv-toolbar-menu-icon");
        content_.append(*image);
    }
    valueLabel_.set_ellipsize(Pango::EllipsizeMode::END);
    valueLabel_.add_css_class("qv-type-control");
    content_.append(valueLabel_);
    Gtk::Image* chevron = SymbolIcon::image("chevron.down", 10);
    chevron->add_css_class("qv-tb-chevron");
    content_.append(*chevron);
    set_child(content_);
    set_tooltip_text(title_);
    setValue(value);
}

void ToolbarMenu::setValue(const std::string& value) {
    value_ = value;
    valueLabel_.set_text(value);
    a11y::setLabel(*this, title_ + ": " + value);
}

// Works byte by byte, which UTF-8 allows because an underscore byte never occurs inside a longer
// character: "a_b" becomes "a__b".
std::string ToolbarMenu::menuLabel(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace qv
