#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/Settings/SettingsController.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsTab.h"
#include "Views/Settings/SettingsTabStrip.h"

namespace qv {

// The content of the settings window: the tab strip above the selected tab's page, exactly 620
// points wide however wide its wrapping texts would like to be, and as high as the page needs at
// that width. Choosing a tab makes that tab's page anew, so whatever was typed on a page is gone
// once another tab is shown.
class SettingsView : public Gtk::Widget {
public:
    static constexpr int kWidth = 620;

    explicit SettingsView(std::shared_ptr<SettingsController> controller);
    ~SettingsView() override;

    // Shows the tab's page, made anew.
    void selectTab(SettingsTab tab);
    SettingsTab tab() const { return strip_.selection(); }
    SettingsTabStrip& tabStrip() { return strip_; }
    SettingsPage& page() { return *page_; }
    SettingsController& controller() { return *controller_; }

    // The shown tab changed (by the strip or by `selectTab`).
    sigc::signal<void(SettingsTab)>& signalTabChanged() { return tabChanged_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void release();

    std::shared_ptr<SettingsController> controller_;
    Gtk::Box layout_{Gtk::Orientation::VERTICAL};
    SettingsTabStrip strip_;
    SettingsPage* page_ = nullptr;
    bool holdsLayout_ = false;
    sigc::connection destroyed_;
    sigc::signal<void(SettingsTab)> tabChanged_;
};

}  // namespace qv
