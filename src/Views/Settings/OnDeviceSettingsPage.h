/*
 * Declares a page whose state card is redrawn from the controller, with one switch and two notes
 * that stay the same. The icon tile is the one widget replaced on each render; the others are
 * created once and updated in place.
 */
#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/Settings/OnDeviceSettingsController.h"
#include "DesignSystem/Components/IconTile.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsToggleRow.h"

namespace qv {

// The On-Device tab: whether the on-device model can serve the agent, and the one switch that
// prefers it.
class OnDeviceSettingsPage : public SettingsPage {
public:
    static constexpr const char* kLayout = "OnDeviceSettingsPage.ui";

    // Built by layout::make<OnDeviceSettingsPage>(controller).
    OnDeviceSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                         std::shared_ptr<OnDeviceSettingsController> controller);

    OnDeviceSettingsController& controller() { return *controller_; }
    Gtk::Label& stateTitle() { return title_; }
    Gtk::Label& explanation() { return explanation_; }
    // Valid once the constructor has run, because that calls render(). Do not keep the reference:
    // the next render destroys this tile and makes a new one.
    IconTile& tile() { return *tile_; }
    SettingsToggleRow& preferRow() { return prefer_; }

private:
    void render();

    std::shared_ptr<OnDeviceSettingsController> controller_;
    SettingsSection cardSection_;
    Gtk::Box& tileSlot_;
    // Owned here although it is shown inside tileSlot_, so it must be removed from the slot before
    // it is replaced.
    std::unique_ptr<IconTile> tile_;
    Gtk::Label& title_;
    Gtk::Label& explanation_;
    SettingsSection routing_;
    SettingsToggleRow prefer_;
    SettingsSection notes_;
    SettingsLineView textOnly_;
    SettingsLineView noPicker_;
};

}  // namespace qv
