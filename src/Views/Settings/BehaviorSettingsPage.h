/*
 * Holds the widgets of one settings tab in five sections and hands them out by reference, next to
 * the controller they work with. Sections, toggle rows and pickers are plain members that live as
 * long as the page, while members declared as references point at widgets the page does not own.
 * Form rows sit behind unique_ptr, so they can be created after the members they wrap. An accessor
 * that dereferences such a row needs it to have been built first.
 */
#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/Settings/BehaviorSettingsController.h"
#include "DesignSystem/Components/FormRow.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsMenuPicker.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsToggleRow.h"

namespace qv {

// The Behavior tab: auto-commit, appearance, sounds, settings sync and the local agent bridge.
class BehaviorSettingsPage : public SettingsPage {
public:
    static constexpr const char* kLayout = "BehaviorSettingsPage.ui";

    // Built by layout::make<BehaviorSettingsPage>(controller).
    BehaviorSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                         std::shared_ptr<BehaviorSettingsController> controller);
    ~BehaviorSettingsPage() override;

    BehaviorSettingsController& controller() { return *controller_; }
    SettingsToggleRow& autoCommitRow() { return autoCommit_; }
    SettingsSegmentedPicker& appearancePicker() { return appearance_; }
    FormRow& appearanceRow() { return *appearanceRow_; }
    SettingsToggleRow& soundsRow() { return sounds_; }
    Gtk::Box& soundRows() { return soundRows_; }
    SettingsMenuPicker& completionPicker() { return completionPicker_; }
    SettingsMenuPicker& errorPicker() { return errorPicker_; }
    Gtk::Button& completionPreview() { return completionPreview_; }
    Gtk::Button& errorPreview() { return errorPreview_; }
    SettingsToggleRow& syncRow() { return sync_; }
    SettingsLineView& syncStatus() { return syncStatus_; }
    SettingsToggleRow& bridgeRow() { return bridge_; }
    SettingsLineView& bridgeStatus() { return bridgeStatus_; }
    Gtk::Box& runningBlock() { return running_; }
    Gtk::Label& tokenPath() { return tokenPath_; }
    Gtk::Button& copyTokenButton() { return copyToken_; }
    FormRow& portRow() { return *portRow_; }
    Gtk::SpinButton& portField() { return port_; }

private:
    void render();
    void renderBridge();

    // Shared ownership keeps the controller alive for as long as the page. Being declared before
    // the widgets, it is also released after them, since members are destroyed in reverse order.
    std::shared_ptr<BehaviorSettingsController> controller_;

    SettingsSection agent_;
    SettingsToggleRow autoCommit_;

    SettingsSection appearanceSection_;
    SettingsSegmentedPicker appearance_;
    std::unique_ptr<FormRow> appearanceRow_;

    SettingsSection soundsSection_;
    SettingsToggleRow sounds_;
    // A reference member has to be bound in the constructor's initialiser list and cannot be
    // pointed at another widget later.
    Gtk::Box& soundRows_;
    SettingsRowDivider soundsDivider_;
    SettingsMenuPicker completionPicker_;
    SettingsMenuPicker errorPicker_;
    Gtk::Button& completionPreview_;
    Gtk::Button& errorPreview_;
    std::unique_ptr<FormRow> completionRow_;
    std::unique_ptr<FormRow> errorRow_;

    SettingsSection syncSection_;
    SettingsToggleRow sync_;
    SettingsLineView syncStatus_;

    SettingsSection bridgeSection_;
    SettingsToggleRow bridge_;
    SettingsLineView bridgeStatus_;
    Gtk::Box& running_;
    SettingsLineView listening_;
    std::unique_ptr<FieldHeader> tokenHeader_;
    Gtk::Label& tokenPath_;
    Gtk::Button& copyToken_;
    SettingsLineView tokenNote_;
    Gtk::SpinButton& port_;
    std::unique_ptr<FormRow> portRow_;
    // A sigc::connection is only a handle: letting it go out of scope does not disconnect the
    // handler behind it.
    sigc::connection portChanged_;
};

}  // namespace qv
