/*
 * Turns a menu button into a value picker by pairing a menu model with a stateful string action.
 * Each item carries its value as the action's target, and GTK marks the item whose target equals
 * the action's state. A click or choose() activates the action, whose handler goes through
 * select() and then emits the chosen signal; select() and setChoices() called directly change the
 * same state without emitting.
 */
#include "Views/Settings/SettingsMenuPicker.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"
#include "Views/Shared/ToolbarMenu.h"

namespace qv {

SettingsMenuPicker::SettingsMenuPicker(const std::string& accessibleName) {
    add_css_class("qv-settings-picker");
    set_hexpand(true);
    label_.set_use_markup(false);
    label_.set_xalign(0);
    label_.set_hexpand(true);
    label_.set_ellipsize(Pango::EllipsizeMode::END);
    label_.add_css_class("qv-type-body");
    // Text at the leading edge, the arrow at the far end.
    content_.append(label_);
    content_.append(*SymbolIcon::image("chevron.down", 11));
    set_child(content_);
    // The menu button centres what it is given; the picker's text belongs at the leading edge.
    for (Gtk::Widget* up = content_.get_parent(); up && up != this; up = up->get_parent()) {
        up->set_halign(Gtk::Align::FILL);
    }
    group_ = Gio::SimpleActionGroup::create();
    action_ = Gio::SimpleAction::create_radio_string("choose", "");
    action_->signal_activate().connect(sigc::track_obj(
        [this](const Glib::VariantBase& parameter) {
            const auto value =
                Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
            // With a handler connected, GSimpleAction no longer changes its state to the parameter
            // by itself, so the radio mark moves only because select() sets the state. It runs
            // before the signal, so a listener reading selected() finds the new value.
            select(value);
            chosen_.emit(selected_);
        },
        *this));
    group_->add_action(action_);
    // This prefix and the action's name together make the "picker.choose" that setChoices() puts
    // on the items; rename them together.
    insert_action_group("picker", group_);
    a11y::setLabel(*this, accessibleName);
}

void SettingsMenuPicker::setChoices(std::vector<Choice> choices, const std::string& selected) {
    choices_ = std::move(choices);
    auto menu = Gio::Menu::create();
    for (const Choice& choice : choices_) {
        // Model names such as "gpt_4o" are shown as they are, not as mnemonics.
        auto item = Gio::MenuItem::create(ToolbarMenu::menuLabel(choice.label), "");
        item->set_action_and_target("picker.choose",
                                    Glib::Variant<Glib::ustring>::create(choice.value));
        menu->append_item(item);
    }
    set_menu_model(menu);
    // Comes after choices_ is replaced, so that the label is looked up among the new items.
    select(selected);
}

void SettingsMenuPicker::select(const std::string& value) {
    selected_ = value;
    action_->set_state(Glib::Variant<Glib::ustring>::create(value));
    showSelected();
}

// The value is not checked against the choices: one that no item has is still selected and
// announced.
void SettingsMenuPicker::choose(const std::string& value) {
    action_->activate(Glib::Variant<Glib::ustring>::create(value));
}

// Starts from the raw value and replaces it with a matching item's label. The loop does not stop
// at a match, so if two items share a value the later label is shown.
void SettingsMenuPicker::showSelected() {
    std::string text = selected_;
    for (const Choice& choice : choices_) {
        if (choice.value == selected_) text = choice.label;
    }
    label_.set_text(text);
}

}  // namespace qv
