#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>
#include <string_view>

namespace qv {

// How a top-bar control draws its surface; hover, press and focus come with it.
enum class TopBarEmphasis { Quiet, Resting, Selected, Accent, TintedViolet, SemanticWarning };

namespace top_bar_chrome {

// Makes the button a top-bar control of that corner radius (8, 9, 10, 11 or 15) and emphasis.
void style(Gtk::Button& button, int radius, TopBarEmphasis emphasis);
void setEmphasis(Gtk::Button& button, TopBarEmphasis emphasis);

// A square icon button: `title` is its tooltip and accessible name.
Gtk::Button* iconButton(const std::string& title, std::string_view symbol, int radius);
// Makes `button` such an icon button.
void makeIconButton(Gtk::Button& button, const std::string& title, std::string_view symbol,
                    int radius);
// Selected draws it raised and tells assistive tools.
void setIconSelected(Gtk::Button& button, bool selected);

// The thin vertical line between zones; hidden from assistive tools.
Gtk::Widget* divider();
// A 6-point dot in a status colour ("success", "warning", "danger", "accent").
Gtk::Box* dot(std::string_view colorClass);
void setDotColor(Gtk::Widget& dot, std::string_view colorClass);

// Expanded or collapsed, as a control whose popover opens says it.
void setExpanded(Gtk::Widget& control, bool expanded);

}  // namespace top_bar_chrome

}  // namespace qv
