/*
 * Declares the settings page that shows a ProviderSettingsController as cards of rows. The page
 * shares ownership of the controller and holds its sections, pickers and rows itself, while its
 * text entries and buttons are references to widgets it does not own. The accessors expose these
 * live parts rather than copies, so a change made through one shows on the page.
 */
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "Controllers/Settings/ProviderSettingsController.h"
#include "DesignSystem/Components/FormRow.h"
#include "Views/Settings/ProviderChip.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsMenuPicker.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsToggleRow.h"

namespace qv {

// The AI provider tab: the provider chips, the custom endpoint, the model, the API key (or the
// on-device model's state) and smart routing.
class ProviderSettingsPage : public SettingsPage {
public:
    // Hides SettingsPage::kLayout: code that names the constant through this class gets this
    // page's own layout file, not the base's.
    static constexpr const char* kLayout = "ProviderSettingsPage.ui";

    // Built by layout::make<ProviderSettingsPage>(controller).
    ProviderSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                         std::shared_ptr<ProviderSettingsController> controller);
    ~ProviderSettingsPage() override;

    ProviderSettingsController& controller() { return *controller_; }
    // The owning vector itself, so erasing an element destroys that chip.
    std::vector<std::unique_ptr<ProviderChip>>& chips() { return chips_; }
    SettingsSection& customSection() { return custom_; }
    Gtk::Entry& baseURLField() { return baseURL_; }
    SettingsLineView& baseURLWarning() { return baseURLWarning_; }
    Gtk::Entry& customModelField() { return customModel_; }
    SettingsMenuPicker& modelPicker() { return modelPicker_; }
    SettingsSection& keySection() { return key_; }
    // Dereferences a pointer that starts out null, so the constructor has to fill keyRow_ before
    // anyone calls this; strategyRow() relies on the same rule.
    FormRow& keyRow() { return *keyRow_; }
    Gtk::PasswordEntry& keyField() { return keyField_; }
    Gtk::Button& saveKeyButton() { return saveKey_; }
    Gtk::Button& getKeyLink() { return getKey_; }
    SettingsSection& onDeviceSection() { return onDevice_; }
    SettingsLineView& onDeviceStatus() { return onDeviceStatus_; }
    SettingsToggleRow& routingRow() { return routing_; }
    FormRow& strategyRow() { return *strategyRow_; }
    SettingsSegmentedPicker& strategyPicker() { return strategy_; }

private:
    void render();

    std::shared_ptr<ProviderSettingsController> controller_;

    // Members are constructed in this order and destroyed in reverse, whatever order an
    // initialiser list uses. Each field stands before the FormRow declared for it, so the row can
    // be built around a field that already exists and goes away before it.
    SettingsSection provider_;
    std::vector<std::unique_ptr<ProviderChip>> chips_;

    SettingsSection custom_;
    // Has to be bound in the constructor's initialiser list and cannot be rebound later.
    Gtk::Entry& baseURL_;
    SettingsLineView baseURLWarning_;
    std::unique_ptr<FormRow> baseURLRow_;
    Gtk::Entry& customModel_;
    std::unique_ptr<FormRow> customModelRow_;

    SettingsSection model_;
    SettingsMenuPicker modelPicker_;
    std::unique_ptr<FormRow> modelRow_;

    SettingsSection key_;
    Gtk::PasswordEntry& keyField_;
    std::unique_ptr<FormRow> keyRow_;
    Gtk::Button& saveKey_;
    Gtk::Button& getKey_;
    bool keyShown_ = false;

    SettingsSection onDevice_;
    SettingsLineView onDeviceStatus_;
    SettingsLineView onDeviceNote_;

    SettingsSection routingSection_;
    SettingsToggleRow routing_;
    SettingsRowDivider routingDivider_;
    SettingsSegmentedPicker strategy_;
    std::unique_ptr<FormRow> strategyRow_;

    // Destroying a sigc::connection does not disconnect its slot; it is only a handle for blocking
    // or disconnecting it.
    sigc::connection baseURLChanged_;
    sigc::connection customModelChanged_;
    sigc::connection keyChanged_;
};

}  // namespace qv
