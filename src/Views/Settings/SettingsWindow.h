#pragma once

#include <gtkmm.h>

#include "Views/Settings/SettingsView.h"

namespace qv {

// The settings window: the settings view, named after the shown tab. It cannot be resized; it
// follows the view's size. Closing (Escape, Ctrl+W) destroys it.
class SettingsWindow : public Gtk::Window {
public:
    explicit SettingsWindow(std::shared_ptr<SettingsController> controller);
    ~SettingsWindow() override;

    SettingsView& view() { return view_; }
    void selectTab(SettingsTab tab) { view_.selectTab(tab); }
    SettingsTab tab() const { return view_.tab(); }
    SettingsTabStrip& tabStrip() { return view_.tabStrip(); }
    SettingsPage& page() { return view_.page(); }

private:
    SettingsView view_;
};

}  // namespace qv
