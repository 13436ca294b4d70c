/*
 * Builds one toggle button per segment, grouped so that turning one on turns the others off. A
 * user's choice runs through select() and then the chosen signal, while a direct call to select()
 * raises the updating_ flag to keep the button handlers quiet.
 */
#include "Views/Settings/SettingsSegmentedPicker.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"

namespace qv {

SettingsSegmentedPicker::SettingsSegmentedPicker(const std::string& accessibleName,
                                                 const std::vector<Segment>& segments)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
    add_css_class("linked");
    add_css_class("qv-settings-segments");
    set_homogeneous(true);
    set_hexpand(true);
    a11y::setLabel(*this, accessibleName);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto button = std::make_unique<Gtk::ToggleButton>();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        content->set_halign(Gtk::Align::CENTER);
        if (segments[i].symbol) content->append(*SymbolIcon::image(*segments[i].symbol, 12));
        content->append(label(segments[i].title, {.classes = {"qv-type-control-small"}}));
        button->set_child(*content);
        a11y::setLabel(*button, segments[i].title);
        if (!buttons_.empty()) button->set_group(*buttons_.front());
        // The handler keeps a raw pointer because ownership of the button moves into buttons_
        // below, which leaves the button itself where it is.
        button->signal_toggled().connect(sigc::track_obj(
            [this, i, raw = button.get()] {
                // Both buttons of a change report a toggle. Going from segment 0 to 2, the report
                // from 0 is dropped as inactive and the one from 2 selects and emits 2.
                if (updating_ || !raw->get_active()) return;
                select(i);
                chosen_.emit(i);
            },
            *this));
        append(*button);
        buttons_.push_back(std::move(button));
    }
    select(0);
}

void SettingsSegmentedPicker::select(std::size_t index) {
    // An index past the end changes nothing, which also covers the constructor's select(0) when
    // there are no segments.
    if (index >= buttons_.size()) return;
    selected_ = index;
    updating_ = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->set_active(i == index);
        settings_style::setAccessibleSelected(*buttons_[i], i == index);
    }
    updating_ = false;
}

}  // namespace qv
