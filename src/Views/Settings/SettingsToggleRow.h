#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

namespace qv {

// A setting's title with a switch at the far end and an optional detail line below. The switch
// is named after the title for assistive tools.
class SettingsToggleRow : public Gtk::Box {
public:
    SettingsToggleRow(std::string title, std::optional<std::string> detail);

    bool active() const { return switch_.get_active(); }
    // Shows a value from the store: the row's toggled signal does not fire for it.
    void setActive(bool on);
    // A disabled row keeps its switch's position and cannot be changed.
    void setEnabled(bool enabled);

    Gtk::Switch& toggle() { return switch_; }
    Glib::ustring title() const { return title_.get_text(); }

    // The user flipped the switch.
    sigc::signal<void(bool)>& signalToggled() { return toggled_; }

private:
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::Switch switch_;
    std::unique_ptr<Gtk::Label> detail_;
    sigc::connection handler_;
    sigc::signal<void(bool)> toggled_;
};

}  // namespace qv
