#include "DesignSystem/Components/ReduceMotion.h"

#include <gtkmm/settings.h>

namespace qv {

bool ReduceMotion::isOn() {
    auto settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

sigc::connection ReduceMotion::onChanged(sigc::slot<void()> slot) {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return {};
    return settings->property_gtk_enable_animations().signal_changed().connect(std::move(slot));
}

}  // namespace qv
