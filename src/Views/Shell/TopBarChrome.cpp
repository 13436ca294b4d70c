/*
 * Gives plain GTK widgets the look of top-bar controls by putting CSS classes on them. A button
 * goes through style once, which adds its fixed classes and a first emphasis; later changes of
 * state go through setEmphasis, setDotColor and setExpanded, which work on the same widget in
 * place. The swapping rests on two tables of class names: a class missing from its table is not
 * taken off again when the state changes.
 */
#include "Views/Shell/TopBarChrome.h"

#include <gtkmm/image.h>

#include <array>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv::top_bar_chrome {
namespace {

// Indexed by the numeric value of TopBarEmphasis, so the order must match the enum: Selected is 2
// and yields "qv-selected". A new emphasis needs its entry at the same position.
constexpr std::array<const char*, 6> kEmphasisClasses{"qv-quiet",         "qv-resting",
                                                      "qv-selected",      "qv-accent",
                                                      "qv-tinted-violet", "qv-semantic-warning"};
// What setDotColor takes off before adding a colour; one missing here would stay on beside the
// next.
constexpr std::array<const char*, 4> kDotClasses{"success", "warning", "danger", "accent"};

}  // namespace

void style(Gtk::Button& button, int radius, TopBarEmphasis emphasis) {
    button.add_css_class("qv-tb-control");
    button.add_css_class("qv-r" + std::to_string(radius));
    // A press scales the control, unless the desktop asks for less motion.
    ReduceMotion::follow(button);
    setEmphasis(button, emphasis);
}

void setEmphasis(Gtk::Button& button, TopBarEmphasis emphasis) {
    const char* wanted = kEmphasisClasses[static_cast<size_t>(emphasis)];
    // Both pointers come from the same table, so comparing addresses is enough. The wanted class
    // is left on, so repeating an emphasis takes nothing off.
    for (const char* name : kEmphasisClasses) {
        if (name != wanted) button.remove_css_class(name);
    }
    button.add_css_class(wanted);
}

Gtk::Button* iconButton(const std::string& title, std::string_view symbol, int radius) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    makeIconButton(*button, title, symbol, radius);
    return button;
}

void makeIconButton(Gtk::Button& button, const std::string& title, std::string_view symbol,
                    int radius) {
    style(button, radius, TopBarEmphasis::Quiet);
    button.add_css_class("qv-tb-icon");
    Gtk::Image* image = SymbolIcon::image(symbol, 16);
    image->set_size_request(32, 32);
    button.set_child(*image);
    button.set_tooltip_text(title);
    a11y::setLabel(button, title);
    button.set_valign(Gtk::Align::CENTER);
}

void setIconSelected(Gtk::Button& button, bool selected) {
    setEmphasis(button, selected ? TopBarEmphasis::Selected : TopBarEmphasis::Quiet);
    a11y::setSelected(button, selected);
}

Gtk::Widget* divider() {
    auto* line = Gtk::make_managed<Gtk::Box>();
    line->add_css_class("qv-tb-divider");
    line->set_valign(Gtk::Align::CENTER);
    a11y::decorative(*line);
    return line;
}

Gtk::Box* dot(std::string_view colorClass) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->add_css_class("qv-dot");
    box->set_size_request(6, 6);
    box->set_valign(Gtk::Align::CENTER);
    box->set_halign(Gtk::Align::CENTER);
    setDotColor(*box, colorClass);
    return box;
}

void setDotColor(Gtk::Widget& dot, std::string_view colorClass) {
    for (const char* name : kDotClasses) dot.remove_css_class(name);
    dot.add_css_class(std::string(colorClass));
}

// Writes the whole description, so a caller with more to say must set its own afterwards, as
// ProjectControl::update does.
void setExpanded(Gtk::Widget& control, bool expanded) {
    a11y::setExpanded(control, expanded);
    a11y::setDescription(control, expanded ? "Expanded" : "Collapsed");
}

}  // namespace qv::top_bar_chrome
