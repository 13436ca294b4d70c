/*
 * Reads GTK's animation setting, reports its changes and mirrors it as a CSS class on widgets.
 */
#include "DesignSystem/Components/ReduceMotion.h"

#include <gtkmm/settings.h>
#include <gtkmm/widget.h>
#include <sigc++/adaptors/track_obj.h>

namespace qv {

bool ReduceMotion::isOn() {
    auto settings = Gtk::Settings::get_default();
    // Without default settings, motion counts as allowed.
    return settings && !settings->property_gtk_enable_animations().get_value();
}

sigc::connection ReduceMotion::onChanged(sigc::slot<void()> slot) {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return {};
    return settings->property_gtk_enable_animations().signal_changed().connect(std::move(slot));
}

void ReduceMotion::follow(Gtk::Widget& widget) {
    auto update = [&widget] {
        if (isOn()) {
            widget.add_css_class("qv-reduce-motion");
        } else {
            widget.remove_css_class("qv-reduce-motion");
        }
    };
    update();
    // Tracking the widget ends the connection when it is deleted; otherwise the lambda would use a
    // dangling reference.
    onChanged(sigc::track_obj(update, widget));
}

}  // namespace qv
