#pragma once

#include <gtkmm/widget.h>

#include <string>

#include "DesignSystem/Theme.h"

namespace qv::settings_style {

// The class that colours a settings text in a token ("qv-tint-success"); resources/css/settings.css
// defines one per tint the settings pages use.
std::string tintClass(ThemeToken token);
// Replaces any tint class the widget has with the one for `token`.
void setTint(Gtk::Widget& widget, ThemeToken token);

// Gives a text field the design system's chrome, drawn as focused while it has the keyboard
// focus.
void fieldChromeFollowingFocus(Gtk::Widget& field);

// Marks the container while the user asks for less motion, so that its pressed buttons keep
// their size; follows changes for as long as the container lives.
void followReduceMotion(Gtk::Widget& container);

// Marks the widget as the selected one of its group (or not) for assistive tools.
void setAccessibleSelected(Gtk::Widget& widget, bool selected);

}  // namespace qv::settings_style
