#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>

#include <memory>

#include "Controllers/Preview/InspectorController.h"

namespace qv {

class ConsolePanel;
class NetworkPanel;
class PerformancePanel;
class SegmentedPicker;

// The docked inspector under the page: console, network and performance tabs, the element
// picking switch and "Clear". It shows the store's state and writes back only the picking switch
// and the console filter; it opens on the console tab each time it is made.
class InspectorPanel : public Gtk::Box {
public:
    enum class Tab { Console, Network, Performance };

    explicit InspectorPanel(std::shared_ptr<InspectorController> inspector);
    ~InspectorPanel() override;

    Tab tab() const { return tab_; }
    void setTab(Tab tab);

    SegmentedPicker& tabPicker() { return *tabs_; }
    Gtk::Switch& inspectSwitch() { return switch_; }
    Gtk::Button& clearButton() { return clear_; }
    ConsolePanel& console() { return *console_; }
    NetworkPanel& network() { return *network_; }
    PerformancePanel& performance() { return *performance_; }

private:
    void inspectModeChanged();

    std::shared_ptr<InspectorController> inspector_;
    Tab tab_ = Tab::Console;
    SegmentedPicker* tabs_ = nullptr;
    Gtk::Switch switch_;
    Gtk::Button clear_;
    Gtk::Stack pages_;
    ConsolePanel* console_ = nullptr;
    NetworkPanel* network_ = nullptr;
    PerformancePanel* performance_ = nullptr;
    bool updating_ = false;
    sigc::connection modeConnection_;
};

}  // namespace qv
