#pragma once

#include <gtkmm.h>

namespace qv {

// The shared control looks. Each style only adds style classes (and keeps the press scale off
// under reduced motion); hover, press, focus and disabled looks come from the component CSS.

struct PrimaryButtonStyle {
    bool prominent = false;
    bool compact = false;

    void apply(Gtk::Button& button) const;
};

struct IconButtonStyle {
    double size = 20;
    double glyphSize = 11;

    void apply(Gtk::Button& button) const;
};

struct DestructiveTextButtonStyle {
    void apply(Gtk::Button& button) const;
};

// The keyboard focus ring for a control whose focus the caller tracks itself; the button styles
// show it on keyboard focus on their own. The ring follows the control's corner radius.
struct FocusRing {
    static void setFocused(Gtk::Widget& widget, bool focused);
    static bool isFocused(const Gtk::Widget& widget);
};

// The chrome of a single-line text field: an entry, a password entry (no peek icon) or a number
// field. `focused` is the caller's own focus state.
void fieldChrome(Gtk::Widget& field, bool focused);

// Installs the component CSS once for the default display.
void installComponentStyles();

}  // namespace qv
