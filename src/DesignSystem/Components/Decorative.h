#pragma once

#include <gtkmm/widget.h>

namespace qv::a11y {

// What a screen reader hears of the widgets that carry no meaning of their own. Without these,
// GTK announces such a widget by its type ("gtkmm__GtkWidget", "GtkImage").

// A decoration (an icon beside text that says the same, a dot, a rule, a drawn mark): hidden
// from assistive tools together with everything inside it, whether shown or hidden later. Never
// for a widget that holds a control or text a person needs. Like layoutOnly, it sets a role, so
// it must be called before the widget is first shown to assistive tools.
void decorative(Gtk::Widget& widget);

// A container that only lays out its children: kept in the tree as a plain generic container
// with no name, so that its children are read as they are and it says nothing itself. Must be
// called before the widget is first shown to assistive tools (in its constructor or builder).
void layoutOnly(Gtk::Widget& widget);

// Pointer forms for widgets made with Gtk::make_managed; they return the widget.
template <class W>
W* decorative(W* widget) {
    decorative(static_cast<Gtk::Widget&>(*widget));
    return widget;
}
template <class W>
W* layoutOnly(W* widget) {
    layoutOnly(static_cast<Gtk::Widget&>(*widget));
    return widget;
}

}  // namespace qv::a11y
