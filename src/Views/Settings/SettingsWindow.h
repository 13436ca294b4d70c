#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/ScreenContext.h"
#include "Controllers/Settings/SettingsTab.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsTabStrip.h"

namespace qv {

// The settings window: the tab strip above the selected tab's page, 620 points wide and as high
// as the page. It cannot be resized; it follows its page. Choosing a tab makes that tab's page
// anew, so whatever was typed on a page is gone once another tab is shown. Closing hides it.
class SettingsWindow : public Gtk::Window {
public:
    static constexpr int kWidth = 620;

    explicit SettingsWindow(ScreenContext context);
    ~SettingsWindow() override;

    // Shows the tab's page, made anew, and names the window after the tab.
    void selectTab(SettingsTab tab);
    SettingsTab tab() const { return strip_.selection(); }
    SettingsTabStrip& tabStrip() { return strip_; }
    SettingsPage& page() { return *page_; }

private:
    std::unique_ptr<SettingsPage> makePage(SettingsTab tab) const;

    class FixedWidth;

    ScreenContext context_;
    Gtk::Box layout_{Gtk::Orientation::VERTICAL};
    SettingsTabStrip strip_;
    std::unique_ptr<SettingsPage> page_;
    // Last, so that it lets go of the layout before the layout goes.
    std::unique_ptr<FixedWidth> frame_;
};

}  // namespace qv
