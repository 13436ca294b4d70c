#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "Views/Settings/SettingsTab.h"

namespace qv {

// The row of tab buttons across the top of the settings window. It also carries the
// window's close button and lets the window be dragged by its background.
class SettingsTabStrip : public Gtk::WindowHandle {
public:
    SettingsTabStrip();

    // Shows the selection without announcing it.
    void setSelection(SettingsTab tab);
    SettingsTab selection() const { return selection_; }
    Gtk::ToggleButton& button(SettingsTab tab);

    // The user chose a tab (the chosen tab again included).
    sigc::signal<void(SettingsTab)>& signalChosen() { return chosen_; }

private:
    Gtk::CenterBox bar_;
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::WindowControls controls_{Gtk::PackType::END};
    // By case, as the rows are.
    std::vector<std::unique_ptr<Gtk::ToggleButton>> buttonFor_;
    SettingsTab selection_ = settingsTabs().front().tab;
    bool updating_ = false;
    sigc::signal<void(SettingsTab)> chosen_;
};

}  // namespace qv
