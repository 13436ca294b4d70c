/*
 * Builds a grouped toggle button for each row of settingsTabs() and keeps the buttons in step with
 * one selected tab. A user's click goes through setSelection() and then the chosen signal; a
 * direct setSelection() only updates the display. The updating_ flag tells the two apart, since
 * both make the buttons report toggles.
 */
#include "Views/Settings/SettingsTabStrip.h"

#include <string>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"

namespace qv {

SettingsTabStrip::SettingsTabStrip() {
    installComponentStyles();
    add_css_class("qv-settings-tab-strip");
    settings_style::followReduceMotion(*this);
    bar_.set_margin_start(12);
    bar_.set_margin_end(12);
    bar_.set_margin_top(10);
    bar_.set_margin_bottom(10);
    Gtk::ToggleButton* first = nullptr;
    for (const SettingsTabRow& row : settingsTabs()) {
        const SettingsTab tab = row.tab;
        auto button = std::make_unique<Gtk::ToggleButton>();
        button->add_css_class("qv-settings-tab");
        button->set_size_request(84, -1);
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
        auto* image = SymbolIcon::image(row.symbol, 15);
        image->set_size_request(-1, 17);
        content->append(*image);
        content->append(
            label(std::string(row.title), {.classes = {"qv-type-label"}, .singleLine = true}));
        button->set_child(*content);
        a11y::setLabel(*button, std::string(row.title));
        // The first button anchors the group the others join, which makes them exclusive: turning
        // one on turns the previous one off.
        if (first) {
            button->set_group(*first);
        } else {
            first = button.get();
        }
        button->signal_toggled().connect(sigc::track_obj(
            [this, tab, raw = button.get()] {
                // Drops the report of the button being switched off, and those caused by
                // setSelection() itself.
                if (updating_ || !raw->get_active()) return;
                // Runs before the signal, so a listener that reads selection() already gets the
                // new tab.
                setSelection(tab);
                chosen_.emit(tab);
            },
            *this));
        buttons_.append(*button);
        // Appended in row order, which is the order of the cases, so a tab's number is also its
        // button's index here.
        buttonFor_.push_back(std::move(button));
    }
    bar_.set_center_widget(buttons_);
    bar_.set_end_widget(controls_);
    set_child(bar_);
    // Has to come after the loop, because setSelection() looks up a button for each row.
    setSelection(selection_);
}

// The index is not range-checked, so the tab must have a row. Behavior, case 2, gives the third
// button.
Gtk::ToggleButton& SettingsTabStrip::button(SettingsTab tab) {
    return *buttonFor_[static_cast<std::size_t>(tab)];
}

void SettingsTabStrip::setSelection(SettingsTab tab) {
    selection_ = tab;
    // Changing the active button makes grouped buttons emit toggled; while this is set their
    // handlers ignore it.
    updating_ = true;
    for (const SettingsTabRow& row : settingsTabs()) {
        Gtk::ToggleButton& b = button(row.tab);
        const bool selected = row.tab == tab;
        b.set_active(selected);
        // GTK already shows a clicked button as active, but the selected state for assistive tools
        // and the "qv-selected" class are changed only here, which is why clicks come through this
        // method too.
        settings_style::setAccessibleSelected(b, selected);
        if (selected) {
            b.add_css_class("qv-selected");
        } else {
            b.remove_css_class("qv-selected");
        }
    }
    updating_ = false;
}

}  // namespace qv
