#pragma once

#include <glibmm/property.h>
#include <gtkmm/button.h>

namespace qv {

// A button that names a stateful command (see `nameCommand`) and is told by GTK whether the
// command's state is its own: GTK sets the "active" property from the action's state (equal to
// the button's target, or true without one), as it does for a toggle button, while the button
// keeps a plain button's look and role. Views style it from signalActive().
class CommandButton : public Gtk::Button {
public:
    CommandButton();

    bool active() const { return active_.get_value(); }
    // Emitted whenever GTK sets the property, with the same value too.
    Glib::SignalProxyProperty signalActive() { return active_.get_proxy().signal_changed(); }

private:
    Glib::Property<bool> active_;
};

}  // namespace qv
